#pragma once
// Internal to engine_nav: the meshes in use with their Detour objects, the area and agent types,
// the live agents and the link to loaded scenes.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshAgent;

struct NavMeshInstance {
    int id = 0;
    int sceneHandle = 0;  // 0 when added by hand
    std::shared_ptr<NavMeshData> data;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    // Half size of the box an end point of a path may lie in around the mesh.
    float endExtents[3] = {1, 2, 1};

    NavMeshInstance() = default;
    NavMeshInstance(const NavMeshInstance&) = delete;
    NavMeshInstance& operator=(const NavMeshInstance&) = delete;
    ~NavMeshInstance();
};

class NavMeshWorld {
public:
    static NavMeshWorld& Get();

    // Adds the meshes of newly loaded scenes and drops those of unloaded ones.
    void SyncScenes();
    // Forgets a loaded scene's meshes so the next sync reads its file again.
    void ReloadScene(int sceneHandle);

    int Add(std::shared_ptr<NavMeshData> data, int sceneHandle);
    void Remove(int id);
    void RemoveAll();
    NavMeshInstance* Find(int id);
    // In the order added; all agent types when agentTypeID is null.
    std::vector<NavMeshInstance*> Instances(const int* agentTypeID);

    void MakeFilter(int areaMask, dtQueryFilter& filter);

    struct Area {
        std::string name;
        float cost = 1.0f;
    };
    std::array<Area, NavMesh::kMaxAreas>& areas();
    std::vector<NavMeshBuildSettings>& agentTypes();

    void Register(NavMeshAgent* agent);
    void Unregister(NavMeshAgent* agent);
    void StepAgents(float dt);

    void Reset();

private:
    NavMeshWorld();
    void EnsureProjectSettings();
    void SetDefaults();

    std::map<int, std::unique_ptr<NavMeshInstance>> instances_;
    int nextId_ = 1;
    std::map<int, std::vector<int>> sceneMeshes_;  // scene handle -> instance ids
    std::array<Area, NavMesh::kMaxAreas> areas_;
    std::vector<NavMeshBuildSettings> agentTypes_;
    bool projectSettingsRead_ = false;
    std::vector<NavMeshAgent*> agents_;
};

}  // namespace engine

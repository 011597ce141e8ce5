#pragma once
// The navigation world: the meshes in use, the area and agent types, and the static queries.
//
//   NavMeshHit hit;
//   if (NavMesh::SamplePosition(p, hit, 15.0f, NavMesh::GetAreaMask("Walkable"))) target = hit.position;
//   NavMeshPath path;
//   bool found = NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path);  // path.corners()
//
// A scene's meshes load with it from content/scenes/<Scene>.navmesh (see NavMeshBaker) and go
// away when it unloads. Meshes built at run time are added with AddNavMeshData.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/nav/NavMeshPath.h"

namespace engine {

// Restricts a query to one agent type's meshes and a set of areas.
struct NavMeshQueryFilter {
    int agentTypeID = 0;
    int areaMask = -1;
};

// A mesh added to the world; id 0 is none.
struct NavMeshDataInstance {
    int id = 0;
    bool valid() const;
    void Remove();
};

// An area type: index (0..kMaxAreas-1), name and travel cost per metre.
struct NavMeshAreaSetting {
    int index = 0;
    std::string name;
    float cost = 1.0f;
    ENGINE_FIELDS(index, name, cost)
};

// The project's agent and area types, read from content/NavMeshProjectSettings.json when present.
struct NavMeshProjectSettings : ScriptableObject {
    std::vector<NavMeshBuildSettings> agentTypes;
    std::vector<NavMeshAreaSetting> areas;
    ENGINE_FIELDS(agentTypes, areas)
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;
    // Mesh polygons carry their area as one bit of a 16-bit flag word.
    static constexpr int kMaxAreas = 16;
    static constexpr int kWalkableArea = 0;
    static constexpr int kNotWalkableArea = 1;
    // Answered for an agent type name nobody declared.
    static constexpr int kNoAgentType = -1;

    // ---- queries ----
    // The nearest point of a mesh within maxDistance of sourcePosition on one of the areas in
    // areaMask. The mask-only form searches the meshes of every agent type.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance,
                               NavMeshQueryFilter filter);
    // A path between two points over the areas in areaMask. Clears the path first; true when a
    // complete or partial path was found (path.status() tells which). Both ends must lie on (or
    // within the agent's reach of) a mesh. The mask-only form takes the first mesh that connects
    // them, a complete path before a partial one.
    static bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);
    static bool CalculatePath(Vector3 source, Vector3 target, NavMeshQueryFilter filter, NavMeshPath& path);

    // ---- areas ----
    // Index of a named area, -1 when no area has that name.
    static int GetAreaFromName(std::string_view name);
    // The mask of one named area, 0 when no area has that name.
    static int GetAreaMask(std::string_view name);
    // The mask of one area index, 0 when the index is out of range.
    static int AreaMaskOf(int areaIndex);
    static std::string GetAreaName(int areaIndex);
    static void SetAreaName(int areaIndex, std::string name);
    static float GetAreaCost(int areaIndex);
    static void SetAreaCost(int areaIndex, float cost);

    // ---- agent types ----
    static int GetSettingsCount();
    static NavMeshBuildSettings GetSettingsByIndex(int index);
    // The settings of an agent type id; a default record with agentTypeID kNoAgentType when unknown.
    static NavMeshBuildSettings GetSettingsByID(int agentTypeID);
    static std::string GetSettingsNameFromID(int agentTypeID);
    // The id of the first agent type with that name; kNoAgentType when none has it.
    static int GetAgentTypeIDByName(std::string_view name);
    // Adds an agent type with a fresh id and the given name, default sizes otherwise.
    static NavMeshBuildSettings CreateSettings(std::string name);
    // Adds or replaces (by agentTypeID) an agent type. False for kNoAgentType.
    static bool SetSettings(const NavMeshBuildSettings& settings);
    static void RemoveSettings(int agentTypeID);

    // ---- meshes ----
    static NavMeshDataInstance AddNavMeshData(std::shared_ptr<NavMeshData> data);
    static void RemoveNavMeshData(NavMeshDataInstance instance);
    static void RemoveAllNavMeshData();
    // Meshes in use, in the order they were added.
    static std::vector<std::shared_ptr<NavMeshData>> LoadedNavMeshData();

    // Back to the built-in agent type and areas with no mesh (PlayerLoop::ResetAll calls it).
    static void Reset();
};

}  // namespace engine

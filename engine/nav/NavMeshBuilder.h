#pragma once
// Builds navigation meshes from triangle geometry, and gathers that geometry from a scene through
// registered providers (the physics area registers its colliders, for instance).
//
//   std::vector<NavMeshBuildSource> sources;
//   NavMeshBuilder::CollectSources(scene, LayerMask::Everything(), sources);
//   auto data = NavMeshBuilder::BuildNavMeshData(NavMesh::GetSettingsByID(carType), sources);
//   NavMesh::AddNavMeshData(data);
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshBuildSource.h"
#include "engine/nav/NavMeshData.h"

namespace engine {

class GameObject;

// Appends the triangles one object contributes (none is fine). Called for active objects whose
// layer is in the collection's mask; the source's layer is set to the object's layer afterwards.
using NavMeshGeometryProvider = std::function<void(GameObject*, std::vector<NavMeshBuildSource>&)>;

class NavMeshBuilder {
public:
    // Null, with `error` set and an error logged, when the settings are unusable, a source is
    // malformed or nothing is walkable.
    static std::shared_ptr<NavMeshData> BuildNavMeshData(const NavMeshBuildSettings& settings,
                                                         const std::vector<NavMeshBuildSource>& sources,
                                                         std::string* error = nullptr);

    // Providers stay registered across PlayerLoop::ResetAll (like loop systems); remove them
    // by token, or all at once.
    static int AddGeometryProvider(std::string name, NavMeshGeometryProvider provider);
    static void RemoveGeometryProvider(int token);
    static void ClearGeometryProviders();
    static bool HasGeometryProvider(std::string_view name);

    // Walks the active objects of a scene (or of one tree) and asks every provider for the
    // geometry of each object whose layer is in layerMask.
    static void CollectSources(Scene scene, int layerMask, std::vector<NavMeshBuildSource>& out);
    static void CollectSources(GameObject* root, int layerMask, std::vector<NavMeshBuildSource>& out);
};

}  // namespace engine

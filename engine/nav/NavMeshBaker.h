#pragma once
// The content step: builds a scene's navigation meshes from its geometry and writes them next to
// the scene, as content/scenes/<Scene>.navmesh; the scene then brings them along when it loads.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/nav/NavMeshData.h"

namespace engine {

struct NavMeshBakeOptions {
    // Agent type names to build for; empty builds every declared agent type.
    std::vector<std::string> agentTypes;
    // Only objects on these layers contribute geometry.
    int layerMask = ~0;
};

class NavMeshBaker {
public:
    // "scenes/<name>.navmesh" under the content folder; empty when the name is not a plain
    // relative resource name.
    static std::string SceneMeshPath(std::string_view sceneName);

    // A file holds the meshes of several agent types. Both answer false / empty with `error` set.
    static bool WriteFile(const std::filesystem::path& file,
                          const std::vector<std::shared_ptr<NavMeshData>>& meshes,
                          std::string* error = nullptr);
    static std::vector<std::shared_ptr<NavMeshData>> ReadFile(const std::filesystem::path& file,
                                                              std::string* error = nullptr);

    // Bakes a loaded scene and writes its file; the scene's meshes in use are replaced.
    static bool BakeScene(Scene scene, const NavMeshBakeOptions& options, std::string* error = nullptr);
    // Loads the named scene (single mode) and bakes it.
    static bool BakeScene(std::string_view sceneName, const NavMeshBakeOptions& options,
                          std::string* error = nullptr);
};

}  // namespace engine

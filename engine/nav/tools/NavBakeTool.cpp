// navbake: bakes the navigation meshes of scenes and writes content/scenes/<Scene>.navmesh.
//
//   navbake [--content DIR] [--agent NAME]... [--layers MASK] Scene [Scene...]
//
// Geometry comes from the providers registered with NavMeshBuilder by the areas linked into this
// program (the physics colliders, once linked); agent types from content/NavMeshProjectSettings.json.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/nav/NavMeshBaker.h"

int main(int argc, char** argv) {
    engine::NavMeshBakeOptions options;
    std::vector<std::string> scenes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "navbake: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--content") {
            engine::Resources::SetContentRoot(next());
        } else if (a == "--agent") {
            options.agentTypes.push_back(next());
        } else if (a == "--layers") {
            options.layerMask = static_cast<int>(std::strtoul(next().c_str(), nullptr, 0));
        } else if (a == "--help" || a == "-h") {
            std::printf(
                "usage: navbake [--content DIR] [--agent NAME]... [--layers MASK] Scene [Scene...]\n");
            return 0;
        } else {
            scenes.push_back(a);
        }
    }
    if (scenes.empty()) {
        std::fprintf(stderr, "navbake: no scene given (see --help)\n");
        return 2;
    }
    int failures = 0;
    for (const auto& scene : scenes) {
        std::string error;
        if (!engine::NavMeshBaker::BakeScene(scene, options, &error)) {
            engine::Log::Error("navbake: " + scene + ": " + error);
            ++failures;
        }
    }
    engine::PlayerLoop::ResetAll();
    return failures == 0 ? 0 : 1;
}

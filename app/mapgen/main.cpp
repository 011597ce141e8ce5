// mapgen: makes the game's maps from their descriptions and bakes their navigation meshes.
//
//   mapgen --content DIR --out DIR [--no-bake] [--stamp FILE] Map.map.json [...]
//
// Writes <out>/scenes/<Scene>.json with its meshes and paths under <out>/maps/<Scene>/ and the
// navigation meshes beside the scene (<out>/scenes/<Scene>.navmesh). The same descriptions give
// the same bytes, so the build can run it whenever a description or the generator changes.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/mapgen/MapGenerator.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/nav/NavMeshBaker.h"

int main(int argc, char** argv) {
    std::string content, out, stamp;
    bool bake = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mapgen: %s needs a value\n", a.c_str());
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--content") {
            if (!value(content)) return 2;
        } else if (a == "--out") {
            if (!value(out)) return 2;
        } else if (a == "--stamp") {
            if (!value(stamp)) return 2;
        } else if (a == "--no-bake") {
            bake = false;
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: mapgen --content DIR --out DIR [--no-bake] [--stamp FILE] Map.map.json...\n");
            return 0;
        } else {
            files.push_back(a);
        }
    }
    if (out.empty() || files.empty()) {
        std::fprintf(stderr, "mapgen: needs --out and at least one description (see --help)\n");
        return 2;
    }
    if (!content.empty()) engine::Resources::SetContentRoot(content);
    engine::Resources::SetGeneratedRoot(out);
    std::string error;
    if (!mapgen::WriteSharedMaterials(out, error)) {
        std::fprintf(stderr, "mapgen: %s\n", error.c_str());
        return 1;
    }
    int failures = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        mapgen::MapReport report;
        if (!in || !mapgen::GenerateMap(text.str(), out, report, error)) {
            std::fprintf(stderr, "mapgen: %s: %s\n", file.c_str(), in ? error.c_str() : "cannot be read");
            ++failures;
            continue;
        }
        std::printf("mapgen: %s: %zu triangles in %zu areas, %zu mesh parts, %zu spawn places\n", report.scene.c_str(),
                    report.triangles, report.areas, report.drawParts, report.spawnPoints);
        if (bake) {
            // Cars are what drives by the meshes on these maps; the fine on-foot agent would
            // take minutes on a square kilometre.
            engine::NavMeshBakeOptions options;
            options.agentTypes = {"Car"};
            if (!engine::NavMeshBaker::BakeScene(report.scene, options, &error)) {
                std::fprintf(stderr, "mapgen: %s: navigation bake failed: %s\n", report.scene.c_str(), error.c_str());
                ++failures;
            }
            engine::PlayerLoop::ResetAll();
        }
    }
    if (failures == 0 && !stamp.empty()) std::ofstream(stamp, std::ios::trunc) << "maps\n";
    return failures == 0 ? 0 : 1;
}

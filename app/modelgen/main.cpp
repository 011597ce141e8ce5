// Writes the car bodies from their descriptions:
//   modelgen <content folder> [<output folder>]
// reads <content>/Cars/Bodies/*.car.json and writes <output>/Cars/Bodies/<id>.glb and <id>-LOD1.glb (the output
// folder is the content folder when not given).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/modelgen/CarBody.h"

namespace fs = std::filesystem;

// Works in two stages: it gathers and sorts the matching files, then parses each one, builds both
// levels of detail in memory and writes them. A bad description or a failed write is reported and
// counted, and the loop goes on with the rest. The exit code is 2 for wrong arguments, 1 when no
// description was found or something failed, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: modelgen <content folder> [<output folder>]\n");
        return 2;
    }
    const fs::path content = argv[1], out = argc == 3 ? fs::path(argv[2]) : content;
    const fs::path bodies = content / "Cars" / "Bodies";
    std::vector<fs::path> files;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty range, not an exception.
    for (const auto& e : fs::directory_iterator(bodies, ec))
        if (e.is_regular_file() && e.path().string().ends_with(".car.json")) files.push_back(e.path());
    if (ec || files.empty()) {
        std::fprintf(stderr, "modelgen: no car descriptions in %s\n", bodies.string().c_str());
        return 1;
    }
    // Directory order is unspecified; sorting keeps the order of work and messages the same
    // between runs.
    std::sort(files.begin(), files.end());
    fs::create_directories(out / "Cars" / "Bodies", ec);
    int failed = 0;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        // The false turns exceptions off: bad JSON comes back as a discarded value, which picks
        // the message below.
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        modelgen::ParseResult r = modelgen::ParseCarDescription(j);
        if (!r.car) {
            std::fprintf(stderr, "modelgen: %s: %s\n", f.filename().string().c_str(),
                         j.is_discarded() ? "not valid JSON" : r.error.c_str());
            ++failed;
            continue;
        }
        for (int lod = 0; lod < 2; ++lod) {
            auto bytes = modelgen::CarBodyGlb(*r.car, lod);
            // The name comes from the id, not the source file, so ids must differ between
            // descriptions.
            fs::path target = out / "Cars" / "Bodies" / (r.car->id + (lod == 0 ? ".glb" : "-LOD1.glb"));
            std::ofstream o(target, std::ios::binary);
            o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!o) {
                std::fprintf(stderr, "modelgen: cannot write %s\n", target.string().c_str());
                ++failed;
            }
        }
    }
    return failed == 0 ? 0 : 1;
}

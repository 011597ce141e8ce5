#pragma once
// Makes a map from its short description (content/maps/<Scene>.map.json): the scene file, its
// merged area meshes and colliders, and the map's paths (lanes, courses, markers) beside it.
// The same description always gives the same bytes.
//
//   mapgen::MapReport report;
//   std::string error;
//   if (!mapgen::GenerateMap(descriptionText, outFolder, report, error)) ...;
#include <cstddef>
#include <filesystem>
#include <string>

namespace mapgen {

struct MapReport {
    std::string scene;
    std::size_t triangles = 0;  // render triangles of the whole map
    std::size_t areas = 0;      // merged area objects
    std::size_t drawParts = 0;  // sub-meshes over all areas (draw calls when everything is in view)
    std::size_t spawnPoints = 0;
};

// Writes <out>/scenes/<Scene>.json, <out>/maps/<Scene>/... and the shared materials and
// textures under <out>/maps/. False with `error` naming the fault when the description is bad
// or a file cannot be written; nothing is left half-written for that map's scene file.
bool GenerateMap(const std::string& descriptionText, const std::filesystem::path& out, MapReport& report,
                 std::string& error);

// The shared materials and textures every map names.
bool WriteSharedMaterials(const std::filesystem::path& out, std::string& error);

}  // namespace mapgen

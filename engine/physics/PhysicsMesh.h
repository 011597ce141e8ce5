#pragma once
// Mesh data for mesh colliders: positions in the collider's local space and triangles as
// index triples. Kept apart from any rendering mesh so physics can be built headless.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Vector3.h"

namespace engine {

struct PhysicsMesh : Asset {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three indices per triangle

    // Positions and faces of content/<path>.obj, read as the render meshes read it (right-handed
    // file, x mirrored; polygons become fans; texture and normal indices ignored).
    // Null, with one error, when the file is missing or malformed.
    static std::shared_ptr<PhysicsMesh> LoadFromContent(const std::string& path);
    // Parses OBJ text; false with `error` set when a face names a vertex that is not there.
    bool ParseObj(std::string_view text, std::string& error);
};

}  // namespace engine

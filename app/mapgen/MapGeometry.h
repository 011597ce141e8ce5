#pragma once
// The generated map's geometry: shapes added anywhere land in the area (square chunk) of their
// centre, merged there into one render mesh (one sub-mesh per material) and one triangle
// collider per ground material, so a map draws with a few calls per area and collides without
// thousands of boxes.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mapgen {

struct V3 {
    double x = 0, y = 0, z = 0;
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    V3 normalized() const {
        double l = length();
        return l > 1e-12 ? V3{x / l, y / l, z / l} : V3{};
    }
};
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Ground-plane helpers: y is up, the right of a heading (x, z) is (z, -x).
inline V3 Flat(double x, double z, double y = 0) { return {x, y, z}; }
inline V3 RightOf(V3 dir) { return V3{dir.z, 0, -dir.x}.normalized(); }
// Heading in degrees (0 along +z, 90 along +x), as object rotations read it.
inline double YawOf(V3 dir) { return std::atan2(dir.x, dir.z) * 180.0 / 3.14159265358979323846; }

struct UV {
    double u = 0, v = 0;
};

// Render and collision material keys; the scene writer maps them to resource paths.
struct Surface {
    std::string material;  // empty: not drawn
    std::string physic;    // empty: no collider
};

class MapGeometry {
public:
    explicit MapGeometry(double chunkSize) : chunk_(chunkSize) {}

    // A flat or slanted four-corner face; the corners go around it, and the face looks towards
    // `normal` (its winding is chosen to match).
    void Quad(const Surface& s, V3 a, V3 b, V3 c, V3 d, UV ua, UV ub, UV uc, UV ud, V3 normal);
    void Triangle(const Surface& s, V3 a, V3 b, V3 c, UV ua, UV ub, UV uc, V3 normal);
    // A ground-plane rectangle at height y, texture tiled every `tile` metres.
    void Patch(const Surface& s, double x0, double z0, double x1, double z1, double y, double tile);
    // A box standing on `base` (centre of its floor), turned by yaw degrees; `uvTile` metres per
    // texture repeat on the sides (x across, y up); the top uses `top` (empty: the same).
    void Box(const Surface& sides, const Surface& top, V3 base, V3 size, double yaw, UV uvTile, bool bottom = false);
    // A wedge for jumping: rises from 0 at its back to `size.y` at its front (towards yaw).
    void Ramp(const Surface& s, V3 base, V3 size, double yaw);

    struct RenderPart {
        std::vector<float> positions, normals, uvs;
        std::vector<std::uint32_t> indices;
    };
    struct ColliderPart {
        std::vector<float> positions;
        std::vector<std::uint32_t> indices;
    };
    struct Chunk {
        std::map<std::string, RenderPart> render;    // by material key, in key order
        std::map<std::string, ColliderPart> collide;  // by physic key
    };
    const std::map<std::pair<int, int>, Chunk>& chunks() const { return chunks_; }
    std::pair<int, int> ChunkOf(V3 p) const {
        return {static_cast<int>(std::floor(p.x / chunk_)), static_cast<int>(std::floor(p.z / chunk_))};
    }
    double chunkSize() const { return chunk_; }
    std::size_t triangleCount() const;

private:
    void Emit(const Surface& s, const V3* p, const UV* uv, int count, V3 normal);
    double chunk_;
    std::map<std::pair<int, int>, Chunk> chunks_;
};

// The one place map meshes are written: render meshes as glTF 2.0 binaries (`<base>.glb`),
// collider triangles as `<base>.obj`. False with `error` set when a file cannot be written.
bool WriteRenderMesh(const std::filesystem::path& base, const std::map<std::string, MapGeometry::RenderPart>& parts,
                     std::string& error);
bool WriteColliderMesh(const std::filesystem::path& base, const MapGeometry::ColliderPart& part, std::string& error);
// Writes bytes only when they differ, so an unchanged map keeps its file times.
bool WriteFileIfChanged(const std::filesystem::path& file, const std::string& bytes, std::string& error);

}  // namespace mapgen

/*
 * Collects the faces of a generated map into per-area triangle lists and writes those lists to
 * disk. Boxes, ramps and ground patches are broken down into quads and triangles, which all pass
 * through Emit; it picks the area, fixes the winding and appends to that area's render part,
 * collider part or both. Nothing is shared between faces, so shapes may be added in any order, but
 * that order decides the order of the output bytes. The two mesh writers then each take parts of
 * one area and hand the finished bytes to WriteFileIfChanged.
 */
#include "app/mapgen/MapGeometry.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/render/Mesh.h"
#include "engine/render/ModelWriter.h"

namespace mapgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Fixed text for numbers, so the same map gives the same bytes on every run.
void Num(std::string& out, double v) {
    // Without this, -0.0004 would print as "-0.000" and 0 as "0.000". Line3 negates x, so a plain
    // 0 arrives here as -0 and needs the same treatment.
    if (std::fabs(v) < 0.0005) v = 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    out += buf;
}
// "<tag> -x y z": files are right-handed, so x is mirrored.
void Line3(std::string& out, const char* tag, const float* p) {
    out += tag;
    out += ' ';
    Num(out, -p[0]);
    out += ' ';
    Num(out, p[1]);
    out += ' ';
    Num(out, p[2]);
    out += '\n';
}
}  // namespace

// Appends one convex face of three or four corners to the area that holds the mean of its corners.
// The face is not cut at area borders, so a large one reaches into its neighbours; Patch does its
// own cutting for that reason.
void MapGeometry::Emit(const Surface& s, const V3* p, const UV* uv, int count, V3 normal) {
    V3 centre;
    for (int i = 0; i < count; ++i) centre = centre + p[i];
    centre = centre * (1.0 / count);
    Chunk& c = chunks_[ChunkOf(centre)];
    // Winding: the engine draws faces whose corners turn clockwise seen from the front, which
    // in its left-handed frame is cross(b - a, c - a) along the normal.
    bool flip = Dot(Cross(p[1] - p[0], p[2] - p[0]), normal) < 0;
    // Swapping the second and the last corner reverses the turn and keeps corner 0 first: a quad
    // becomes 0, 3, 2, 1 and a triangle 0, 2, 1. Positions and texture coordinates are both read
    // through this order, so they stay paired.
    int order[4] = {0, 1, 2, 3};
    if (flip) {
        order[1] = count - 1;
        order[count - 1] = 1;
    }
    if (!s.material.empty()) {
        RenderPart& r = c.render[s.material];
        // Taken before the corners are appended, so it is the index of this face's first vertex in
        // the merged part. Faces do not share vertices, which keeps their normals flat.
        auto base = static_cast<std::uint32_t>(r.positions.size() / 3);
        V3 n = normal.normalized();
        for (int k = 0; k < count; ++k) {
            int i = order[k];
            r.positions.insert(r.positions.end(), {float(p[i].x), float(p[i].y), float(p[i].z)});
            r.normals.insert(r.normals.end(), {float(n.x), float(n.y), float(n.z)});
            r.uvs.insert(r.uvs.end(), {float(uv[i].u), float(uv[i].v)});
        }
        // A fan around the first corner: four corners give (0, 1, 2) and (0, 2, 3), each shifted
        // by base.
        for (int k = 2; k < count; ++k) r.indices.insert(r.indices.end(), {base, base + k - 1, base + k});
    }
    // The collider counts its own vertices, because a surface may have only one of the two keys.
    // With a physic key alone the face collides without being drawn.
    if (!s.physic.empty()) {
        ColliderPart& col = c.collide[s.physic];
        auto base = static_cast<std::uint32_t>(col.positions.size() / 3);
        for (int k = 0; k < count; ++k) {
            int i = order[k];
            col.positions.insert(col.positions.end(), {float(p[i].x), float(p[i].y), float(p[i].z)});
        }
        for (int k = 2; k < count; ++k) col.indices.insert(col.indices.end(), {base, base + k - 1, base + k});
    }
}

void MapGeometry::Quad(const Surface& s, V3 a, V3 b, V3 c, V3 d, UV ua, UV ub, UV uc, UV ud, V3 normal) {
    const V3 p[4] = {a, b, c, d};
    const UV uv[4] = {ua, ub, uc, ud};
    Emit(s, p, uv, 4, normal);
}

void MapGeometry::Triangle(const Surface& s, V3 a, V3 b, V3 c, UV ua, UV ub, UV uc, V3 normal) {
    const V3 p[3] = {a, b, c};
    const UV uv[3] = {ua, ub, uc};
    Emit(s, p, uv, 3, normal);
}

// Texture coordinates come from world positions, so the pattern runs on across the cuts and into a
// neighbouring patch with the same tile size. An empty or reversed rectangle adds nothing.
void MapGeometry::Patch(const Surface& s, double x0, double z0, double x1, double z1, double y, double tile) {
    // Large patches are cut at area borders so each area holds its own part.
    const double step = chunk_;
    for (double xa = x0; xa < x1 - 1e-6;) {
        // The next area border after xa, or the patch's end. With areas of 64, a patch from -10 to
        // 100 is cut into -10..0, 0..64 and 64..100. The 1e-9 covers a border whose quotient
        // rounds to just under a whole number; otherwise the same border would come out again and
        // the loop would not advance.
        double xb = std::min(x1, (std::floor(xa / step + 1e-9) + 1) * step);
        for (double za = z0; za < z1 - 1e-6;) {
            double zb = std::min(z1, (std::floor(za / step + 1e-9) + 1) * step);
            Quad(s, Flat(xa, za, y), Flat(xa, zb, y), Flat(xb, zb, y), Flat(xb, za, y), {xa / tile, za / tile},
                 {xa / tile, zb / tile}, {xb / tile, zb / tile}, {xb / tile, za / tile}, {0, 1, 0});
            za = zb;
        }
        xa = xb;
    }
}

void MapGeometry::Box(const Surface& sides, const Surface& top, V3 base, V3 size, double yaw, UV uvTile,
                      bool bottom) {
    const double r = yaw * kPi / 180.0;
    const V3 fwd{std::sin(r), 0, std::cos(r)};
    const V3 right{std::cos(r), 0, -std::sin(r)};
    const double hx = size.x / 2, hz = size.z / 2, h = size.y;
    // Turns corner signs (-1 or 1 across and along) and a height into a world position. At yaw 0
    // right is +x and fwd is +z; at yaw 90 fwd is +x and right is -z.
    auto at = [&](double sx, double y, double sz) { return base + right * (sx * hx) + fwd * (sz * hz) + V3{0, y, 0}; };
    // Repeats across the width, height and depth: a side 6 wide with uvTile.u 3 shows the texture
    // twice. The top uses the u size in both directions.
    const double su = size.x / uvTile.u, sv = size.y / uvTile.v, sd = size.z / uvTile.u;
    // Four sides: (corner signs, width in texture repeats).
    struct Side {
        double ax, az, bx, bz, repeats;
        V3 n;
    };
    const Side sidesList[4] = {{-1, 1, 1, 1, su, fwd}, {1, 1, 1, -1, sd, right}, {1, -1, -1, -1, su, fwd * -1.0},
                               {-1, -1, -1, 1, sd, right * -1.0}};
    for (const Side& sd2 : sidesList) {
        Quad(sides, at(sd2.ax, 0, sd2.az), at(sd2.ax, h, sd2.az), at(sd2.bx, h, sd2.bz), at(sd2.bx, 0, sd2.bz),
             {0, 0}, {0, sv}, {sd2.repeats, sv}, {sd2.repeats, 0}, sd2.n);
    }
    // Only a top with both keys empty falls back to the sides' surface. A top with just a material
    // is drawn but gets no collider.
    const Surface& t = top.material.empty() && top.physic.empty() ? sides : top;
    Quad(t, at(-1, h, -1), at(-1, h, 1), at(1, h, 1), at(1, h, -1), {0, 0}, {0, sd}, {su, sd}, {su, 0}, {0, 1, 0});
    if (bottom)
        Quad(t, at(-1, 0, -1), at(-1, 0, 1), at(1, 0, 1), at(1, 0, -1), {0, 0}, {0, sd}, {su, sd}, {su, 0},
             {0, -1, 0});
}

// Builds the slope, the upright face at the high end and two side triangles; the underside is left
// out. Textures repeat every 4 units, measured along the floor rather than up the slope.
void MapGeometry::Ramp(const Surface& s, V3 base, V3 size, double yaw) {
    const double r = yaw * kPi / 180.0;
    const V3 fwd{std::sin(r), 0, std::cos(r)};
    const V3 right{std::cos(r), 0, -std::sin(r)};
    const double hx = size.x / 2, hz = size.z / 2, h = size.y;
    auto at = [&](double sx, double y, double sz) { return base + right * (sx * hx) + fwd * (sz * hz) + V3{0, y, 0}; };
    // The slope's normal comes from its two edges and is turned upwards if needed. At yaw 0, a
    // ramp 4 wide, 2 high and 8 long gives (0, 32, -8), about (0, 0.97, -0.24) after scaling: up
    // and towards the back.
    V3 slopeN = Cross(at(-1, h, 1) - at(-1, 0, -1), at(1, 0, -1) - at(-1, 0, -1)).normalized();
    if (slopeN.y < 0) slopeN = slopeN * -1.0;
    Quad(s, at(-1, 0, -1), at(-1, h, 1), at(1, h, 1), at(1, 0, -1), {0, 0}, {0, size.z / 4}, {size.x / 4, size.z / 4},
         {size.x / 4, 0}, slopeN);
    Quad(s, at(-1, 0, 1), at(-1, h, 1), at(1, h, 1), at(1, 0, 1), {0, 0}, {0, h / 4}, {size.x / 4, h / 4},
         {size.x / 4, 0}, fwd);
    Triangle(s, at(-1, 0, -1), at(-1, h, 1), at(-1, 0, 1), {0, 0}, {size.z / 4, h / 4}, {size.z / 4, 0}, right * -1.0);
    Triangle(s, at(1, 0, -1), at(1, h, 1), at(1, 0, 1), {0, 0}, {size.z / 4, h / 4}, {size.z / 4, 0}, right);
}

// Counts drawn triangles only; collider triangles are not included.
std::size_t MapGeometry::triangleCount() const {
    std::size_t n = 0;
    for (const auto& [key, c] : chunks_)
        for (const auto& [m, r] : c.render) n += r.indices.size() / 3;
    return n;
}

bool WriteFileIfChanged(const std::filesystem::path& file, const std::string& bytes, std::string& error) {
    std::error_code ec;
    // Sizes are compared first, so the old file is read only when it could be equal.
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == bytes.size()) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == bytes) return true;
    }
    // A failure here is not reported by itself: without the folder the temporary file cannot be
    // opened, and the check after the write catches that.
    std::filesystem::create_directories(file.parent_path(), ec);
    auto tmp = file;
    tmp += ".tmp";
    {
        // The inner block closes the stream before the rename. Writing beside the target and
        // renaming means the target's name does not stand for a partly written file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = "cannot replace " + file.string();
        return false;
    }
    return true;
}

// A glTF 2.0 binary model with one mesh, one sub-mesh per material part (the scene's renderer
// names the materials in the same order).
bool WriteRenderMesh(const std::filesystem::path& base, const std::map<std::string, MapGeometry::RenderPart>& parts,
                     std::string& error) {
    engine::Mesh mesh;
    mesh.set_subMeshCount(static_cast<int>(parts.size()));
    std::vector<std::vector<std::uint32_t>> subMeshes;
    for (const auto& [material, part] : parts) {
        // Each part counts its vertices from 0, so its indices are moved up by the number of
        // vertices already in the joint mesh.
        const auto offset = static_cast<std::uint32_t>(mesh.vertices.size());
        for (std::size_t i = 0; i < part.positions.size(); i += 3) {
            mesh.vertices.emplace_back(part.positions[i], part.positions[i + 1], part.positions[i + 2]);
            mesh.normals.emplace_back(part.normals[i], part.normals[i + 1], part.normals[i + 2]);
            // i steps through three floats a vertex while uvs holds two: i = 6 is vertex 2, whose
            // pair starts at 4.
            mesh.uv.emplace_back(part.uvs[i / 3 * 2], part.uvs[i / 3 * 2 + 1]);
        }
        std::vector<std::uint32_t> tris;
        tris.reserve(part.indices.size());
        for (std::uint32_t k : part.indices) tris.push_back(offset + k);
        subMeshes.push_back(std::move(tris));
    }
    // Sub-meshes are set after all vertices are in place, in the map's key order, which the list
    // of materials has to follow.
    for (std::size_t k = 0; k < subMeshes.size(); ++k) mesh.SetTriangles(std::move(subMeshes[k]), static_cast<int>(k));
    engine::ModelWriter writer;
    const int m = writer.AddMesh(mesh);
    writer.AddNode(base.filename().string(), -1, engine::Vector3::zero(), engine::Quaternion::identity(),
                   engine::Vector3::one(), m);
    const auto bytes = writer.ToGlb();
    return WriteFileIfChanged(base.string() + ".glb", std::string(bytes.begin(), bytes.end()), error);
}

// Collider triangles in Wavefront text, read by the physics mesh reader (right-handed like
// the model files: x mirrored, winding reversed).
bool WriteColliderMesh(const std::filesystem::path& base, const MapGeometry::ColliderPart& part, std::string& error) {
    std::string out = "# generated map collider\n";
    for (std::size_t i = 0; i < part.positions.size(); i += 3) Line3(out, "v", &part.positions[i]);
    // Wavefront indices start at 1, and the last two corners are swapped because mirroring x
    // reverses the turn: 0, 1, 2 is written as "f 1 3 2".
    for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3)
        out += "f " + std::to_string(part.indices[i] + 1) + ' ' + std::to_string(part.indices[i + 2] + 1) + ' ' +
               std::to_string(part.indices[i + 1] + 1) + '\n';
    return WriteFileIfChanged(base.string() + ".obj", out, error);
}

}  // namespace mapgen

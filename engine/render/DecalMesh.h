#pragma once
// Mesh decals: geometry cut out of a target mesh by a projector's box and laid over it.
//
// A projector's box, in its own space (its transform, scale included): x in -0.5..0.5 is the
// width, y in 0..1 the projection depth along +y, z in -0.5..0.5 the height. Surfaces inside
// the box that face the projector (their normal against +y) take the decal; local x maps to
// u and local z to v inside the projection's atlas cell.
//
// One DecalMesh holds every projection of a car, in the order they were added (later ones
// draw over earlier ones within the single draw):
//
//   engine::DecalMesh mesh;
//   mesh.AddProjector(engine::DecalProjection::From(projectorTransformMatrix, cellRect, colour));
//   mesh.Add(bodyMesh, bodyLocalToWorld, rootWorldToLocal);   // gather the facing triangles
//   engine::DecalMeshCutter::CutDecalsPlanes(mesh);           // clip them to the box, set uv
//   mesh.OffsetActiveProjectorVertices();                     // lift them off the surface
//   mesh.Build(*renderMesh);                                  // one mesh, projections in order
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Mesh;

// A snapshot of a projector when it is added: its box, atlas cell and colour.
struct DecalProjection {
    Matrix4x4 boxToWorld = Matrix4x4::identity();
    Matrix4x4 worldToBox = Matrix4x4::identity();
    Vector3 direction{0, -1, 0};  // world projection axis (the box's +y)
    Rect uvRect{0, 0, 1, 1};
    Color color = Color::white();
    std::string name;              // for log lines
    int maxTriangles = 4000;       // output budget of this projection
    const void* source = nullptr;  // the component it came from, for look-ups

    static DecalProjection From(const Matrix4x4& boxToWorld, Rect uvRect, Color color);
};

class DecalMesh {
public:
    struct Vertex {
        Vector3 position;  // root space
        Vector3 normal;
        Vector2 uv;
        Color color;
    };

    // Appends a projection; it becomes the active (last) one. Returns its handle.
    std::shared_ptr<DecalProjection> AddProjector(DecalProjection projection);
    // Removes a projection and its geometry; the others keep their order. False when unknown.
    bool RemoveProjector(const DecalProjection* projection);
    // Re-cuts nothing: just makes a known projection the one Add and the cutter work on
    // (keeping its place in the order), clearing its geometry. False when unknown.
    bool BeginRecut(const DecalProjection* projection);
    void Clear();

    // Gathers the triangles of `mesh` (every sub-mesh) that overlap the active projection's box
    // and face it. `meshToWorld` places the mesh; `worldToRoot` is the space the decal
    // geometry is kept in (the renderer drawing it). Work stops at the projection's budget,
    // with one warning.
    void Add(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& meshToWorld, const Matrix4x4& worldToRoot);
    // Pushes the active projection's vertices along their normals, against depth fighting.
    void OffsetActiveProjectorVertices(float distance = 0.004f);

    // Every projection's geometry in order, into one sub-mesh of `out` (positions, normals,
    // uv and colours).
    void Build(Mesh& out) const;

    const std::vector<std::shared_ptr<DecalProjection>> projectors() const;
    std::shared_ptr<DecalProjection> activeProjector() const;
    int projectorCount() const { return static_cast<int>(parts_.size()); }
    int IndexOf(const DecalProjection* projection) const;
    // Triangles made for one projection (after cutting), or all.
    int TriangleCount(const DecalProjection* projection) const;
    int TriangleCount() const;
    const std::vector<Vertex>& VerticesOf(const DecalProjection* projection) const;

private:
    friend class DecalMeshCutter;
    // A gathered triangle before clipping: positions in box space and in root space, and
    // root-space normals.
    struct Pending {
        Vector3 box[3];
        Vector3 root[3];
        Vector3 normal[3];
    };
    struct Part {
        std::shared_ptr<DecalProjection> projection;
        std::vector<Pending> pending;
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> triangles;
        int gathered = 0;
        bool overBudget = false;
    };
    // Per-triangle bounds of a target mesh in its own space, kept while the mesh is unchanged.
    struct TriangleBounds {
        std::weak_ptr<Mesh> mesh;
        std::uint64_t version = 0;
        std::vector<Vector3> lo, hi;
        std::vector<Vector3> faceNormal;  // outward (by winding), not normalised
        std::vector<std::uint32_t> indices;
        // A uniform grid over the mesh: the triangles touching each cell (offsets, then ids).
        static constexpr int kGrid = 16;
        Vector3 gridLo, cellSize{1, 1, 1};
        std::vector<std::uint32_t> cellStart, cellTris;
        std::vector<std::uint32_t> seen;  // last query that took each triangle
        std::uint32_t query = 0;
        // Each vertex in the current box's space, made once per query (vertices are shared).
        std::vector<Vector3> boxOf;
        std::vector<std::uint32_t> boxQuery;
    };
    Part* Active();
    // Takes one triangle of the target if it faces the box and is not wholly outside it;
    // false once the projection's budget is spent.
    bool GatherTriangle(Part& part, TriangleBounds& tb, std::uint32_t t, const Matrix4x4& meshToBox,
                        const Matrix4x4& meshToRoot, const Matrix4x4& normalToRoot, bool mirrored,
                        const Mesh& mesh);
    TriangleBounds& BoundsFor(const std::shared_ptr<Mesh>& mesh);

    std::vector<Part> parts_;
    int active_ = -1;
    std::map<const Mesh*, TriangleBounds> boundsCache_;
};

// Clips the active projection's gathered triangles against the six planes of its box, then
// maps box x/z to the atlas cell and applies the projection's colour.
class DecalMeshCutter {
public:
    static void CutDecalsPlanes(DecalMesh& mesh);
};

}  // namespace engine

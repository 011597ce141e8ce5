/*
 * Builds decal geometry by collecting the target triangles that reach into a projector's box,
 * clipping them to it and joining the results into one mesh. Each projection is a part with its
 * own pending triangles and finished geometry, and the active index says which part the gathering,
 * cutting and offsetting work on. The calls must run in that order: gathering fills the pending
 * list, cutting turns it into vertices and empties it, and offsetting moves those vertices. Target
 * meshes are indexed once in a grid that is cached until their version changes, so repeated
 * projections onto the same body stay cheap.
 */
#include "engine/render/DecalMesh.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

namespace engine {

// The inverse is taken here once, so the box needs a non-zero scale on every axis, and changing
// boxToWorld later does not update worldToBox. The name, budget and source keep their defaults for
// the caller to fill in.
DecalProjection DecalProjection::From(const Matrix4x4& boxToWorld, Rect uvRect, Color color) {
    DecalProjection p;
    p.boxToWorld = boxToWorld;
    p.worldToBox = boxToWorld.inverse();
    p.direction = boxToWorld.MultiplyVector(Vector3::up()).normalized();
    p.uvRect = uvRect;
    p.color = color;
    return p;
}

// The handle is shared with the stored part, so changes made through it, such as a new budget or
// colour, are seen by later gathering and cutting.
std::shared_ptr<DecalProjection> DecalMesh::AddProjector(DecalProjection projection) {
    Part part;
    part.projection = std::make_shared<DecalProjection>(std::move(projection));
    parts_.push_back(std::move(part));
    active_ = static_cast<int>(parts_.size()) - 1;
    return parts_.back().projection;
}

int DecalMesh::IndexOf(const DecalProjection* projection) const {
    for (size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i].projection.get() == projection) return static_cast<int>(i);
    return -1;
}

bool DecalMesh::RemoveProjector(const DecalProjection* projection) {
    const int i = IndexOf(projection);
    if (i < 0) return false;
    parts_.erase(parts_.begin() + i);
    // Erasing shifts the later parts down, so the index has to follow: with part 2 active,
    // removing part 0 makes it 1. Removing the active part leaves none, and gathering, cutting and
    // offsetting then do nothing until another is chosen.
    if (active_ == i)
        active_ = -1;
    else if (active_ > i)
        --active_;
    return true;
}

// Resets the budget count and its warning flag along with the geometry, so the new cut has the
// full budget and can warn again. The projection's own settings are left as they are.
bool DecalMesh::BeginRecut(const DecalProjection* projection) {
    const int i = IndexOf(projection);
    if (i < 0) return false;
    Part& p = parts_[static_cast<size_t>(i)];
    p.pending.clear();
    p.vertices.clear();
    p.triangles.clear();
    p.gathered = 0;
    p.overBudget = false;
    active_ = i;
    return true;
}

// The bounds cache is kept, so projecting again onto an unchanged mesh does not rebuild its grid.
void DecalMesh::Clear() {
    parts_.clear();
    active_ = -1;
}

// The pointer leads into parts_, so it must not be held across adding or removing a projection.
DecalMesh::Part* DecalMesh::Active() {
    return active_ >= 0 && active_ < static_cast<int>(parts_.size()) ? &parts_[static_cast<size_t>(active_)]
                                                                     : nullptr;
}

std::shared_ptr<DecalProjection> DecalMesh::activeProjector() const {
    return active_ >= 0 && active_ < static_cast<int>(parts_.size())
               ? parts_[static_cast<size_t>(active_)].projection
               : nullptr;
}

const std::vector<std::shared_ptr<DecalProjection>> DecalMesh::projectors() const {
    std::vector<std::shared_ptr<DecalProjection>> out;
    out.reserve(parts_.size());
    for (const Part& p : parts_) out.push_back(p.projection);
    return out;
}

int DecalMesh::TriangleCount(const DecalProjection* projection) const {
    const int i = IndexOf(projection);
    return i < 0 ? 0 : static_cast<int>(parts_[static_cast<size_t>(i)].triangles.size() / 3);
}

int DecalMesh::TriangleCount() const {
    size_t n = 0;
    for (const Part& p : parts_) n += p.triangles.size() / 3;
    return static_cast<int>(n);
}

const std::vector<DecalMesh::Vertex>& DecalMesh::VerticesOf(const DecalProjection* projection) const {
    // An unknown projection gets this shared empty list, so the returned reference is valid in
    // that case too.
    static const std::vector<Vertex> kNone;
    const int i = IndexOf(projection);
    return i < 0 ? kNone : parts_[static_cast<size_t>(i)].vertices;
}

// The cache is keyed by address, and an address can be reused by a new mesh, so a hit also needs
// the weak pointer to lead to this same mesh. A new entry starts with an empty weak pointer, which
// counts as expired; the clean-up therefore skips this mesh's key, or it would erase the entry
// that tb refers to. Edits to a mesh are noticed only through its version.
DecalMesh::TriangleBounds& DecalMesh::BoundsFor(const std::shared_ptr<Mesh>& mesh) {
    TriangleBounds& tb = boundsCache_[mesh.get()];
    if (tb.mesh.lock() == mesh && tb.version == mesh->version()) return tb;
    // Drop entries of meshes that are gone, so the cache follows what is projected onto.
    for (auto it = boundsCache_.begin(); it != boundsCache_.end();)
        it = it->second.mesh.expired() && it->first != mesh.get() ? boundsCache_.erase(it) : std::next(it);
    tb.mesh = mesh;
    tb.version = mesh->version();
    tb.indices = mesh->triangles();
    tb.lo.clear();
    tb.hi.clear();
    tb.faceNormal.clear();
    tb.lo.reserve(tb.indices.size() / 3);
    tb.hi.reserve(tb.indices.size() / 3);
    const auto& v = mesh->vertices;
    // Leftover indices that do not make a full triple are ignored. Each index must be below the
    // vertex count.
    for (size_t t = 0; t + 2 < tb.indices.size(); t += 3) {
        Vector3 a = v[tb.indices[t]], b = v[tb.indices[t + 1]], c = v[tb.indices[t + 2]];
        tb.lo.push_back(Vector3::Min(a, Vector3::Min(b, c)));
        tb.hi.push_back(Vector3::Max(a, Vector3::Max(b, c)));
        // Only the sign of a dot product with this is used, so its length does not matter. A
        // triangle of no area gives a zero vector, which the facing test in Add drops.
        tb.faceNormal.push_back(Vector3::Cross(b - a, c - a));
    }
    // Grid cells by counting, then filling (two passes, no per-cell vectors).
    Bounds all = mesh->bounds();
    // Starts from the mesh's stated bounds and widens them by the triangles themselves, so the
    // grid covers every triangle even where those bounds are too small.
    Vector3 lo = all.min(), hi = all.max();
    for (size_t t = 0; t < tb.lo.size(); ++t) {
        lo = Vector3::Min(lo, tb.lo[t]);
        hi = Vector3::Max(hi, tb.hi[t]);
    }
    constexpr int G = TriangleBounds::kGrid;
    tb.gridLo = lo;
    Vector3 ext = hi - lo;
    // The minimum size keeps a flat mesh, such as a ground plane with no height, from making cells
    // of zero size and dividing by zero below.
    tb.cellSize = Vector3(std::max(ext.x, 1e-4f) / G, std::max(ext.y, 1e-4f) / G, std::max(ext.z, 1e-4f) / G);
    auto cellRange = [&](Vector3 a, Vector3 b, int r0[3], int r1[3]) {
        const float la[3] = {a.x - tb.gridLo.x, a.y - tb.gridLo.y, a.z - tb.gridLo.z};
        const float lb[3] = {b.x - tb.gridLo.x, b.y - tb.gridLo.y, b.z - tb.gridLo.z};
        const float cs[3] = {tb.cellSize.x, tb.cellSize.y, tb.cellSize.z};
        for (int k = 0; k < 3; ++k) {
            // A point on the far edge works out as cell 16, one past the last, so it is clamped to
            // 15.
            r0[k] = std::clamp(static_cast<int>(std::floor(la[k] / cs[k])), 0, G - 1);
            r1[k] = std::clamp(static_cast<int>(std::floor(lb[k] / cs[k])), 0, G - 1);
        }
    };
    // Counts are stored one slot late so that a running sum turns them into start offsets. Counts
    // of 2, 0 and 3 are stored as 0, 2, 0, 3 and sum to 0, 2, 2, 5, so the third cell owns entries
    // 2 to 4. The extra last slot holds the total.
    tb.cellStart.assign(static_cast<size_t>(G * G * G + 1), 0);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::uint32_t> fill;
        if (pass == 1) {
            for (size_t c = 1; c < tb.cellStart.size(); ++c) tb.cellStart[c] += tb.cellStart[c - 1];
            tb.cellTris.assign(tb.cellStart.back(), 0);
            // The second pass advances this copy as it writes, leaving the start offsets intact
            // for later look-ups.
            fill.assign(tb.cellStart.begin(), tb.cellStart.end() - 1);
        }
        for (size_t t = 0; t < tb.lo.size(); ++t) {
            int r0[3], r1[3];
            cellRange(tb.lo[t], tb.hi[t], r0, r1);
            for (int z = r0[2]; z <= r1[2]; ++z)
                for (int y = r0[1]; y <= r1[1]; ++y)
                    for (int x = r0[0]; x <= r1[0]; ++x) {
                        const auto cell = static_cast<size_t>((z * G + y) * G + x);
                        if (pass == 0)
                            ++tb.cellStart[cell + 1];
                        else
                            tb.cellTris[fill[cell]++] = static_cast<std::uint32_t>(t);
                    }
        }
    }
    // Zero means never visited. Add raises the query number before using it, so a live query is
    // never 0.
    tb.seen.assign(tb.lo.size(), 0);
    tb.boxOf.assign(v.size(), Vector3());
    tb.boxQuery.assign(v.size(), 0);
    tb.query = 0;
    return tb;
}

// Narrows the candidates in steps, from box bounds to grid cells to single triangles, and hands
// the survivors to GatherTriangle. It can be called for several meshes in turn; their triangles
// pile up in the active part and share its budget.
void DecalMesh::Add(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& meshToWorld,
                    const Matrix4x4& worldToRoot) {
    Part* part = Active();
    if (!part || !mesh || mesh->vertices.empty()) return;
    const DecalProjection& pj = *part->projection;
    TriangleBounds& tb = BoundsFor(mesh);

    const Matrix4x4 meshToBox = pj.worldToBox * meshToWorld;
    const Matrix4x4 meshToRoot = worldToRoot * meshToWorld;
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Stretching x by
    // 2 turns the surface direction (1, -1, 0) into (2, -1, 0), and the normal (1, 1, 0) becomes
    // (0.5, 1, 0), whose dot product with it is still 0.
    const Matrix4x4 normalToRoot = meshToRoot.inverse().transpose();
    const bool mirrored = meshToRoot.determinant() < 0.0f;

    // The box in the mesh's space, as bounds: most triangles are turned away by this alone.
    const Matrix4x4 boxToMesh = meshToBox.inverse();
    // A surface faces the projector when its outward normal is against the projection axis;
    // in the mesh's own space that holds however the mesh is placed (mirrored too).
    const Vector3 axis = boxToMesh.MultiplyVector(Vector3::up());
    Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the corner: 3 gives (0.5, 1, -0.5). All eight are needed
        // because the box may be rotated in mesh space.
        Vector3 c((i & 1) ? 0.5f : -0.5f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 0.5f : -0.5f);
        Vector3 m = boxToMesh.MultiplyPoint3x4(c);
        lo = Vector3::Min(lo, m);
        hi = Vector3::Max(hi, m);
    }

    // The grid cells the box's bounds cover, each triangle taken once.
    constexpr int G = TriangleBounds::kGrid;
    int r0[3], r1[3];
    {
        const float la[3] = {lo.x - tb.gridLo.x, lo.y - tb.gridLo.y, lo.z - tb.gridLo.z};
        const float lb[3] = {hi.x - tb.gridLo.x, hi.y - tb.gridLo.y, hi.z - tb.gridLo.z};
        const float cs[3] = {tb.cellSize.x, tb.cellSize.y, tb.cellSize.z};
        for (int k = 0; k < 3; ++k) {
            // This has to come before the clamping, which would otherwise pull a box far outside
            // the grid into its edge cells.
            if (lb[k] < 0.0f || la[k] > cs[k] * G) return;  // the box misses the mesh
            r0[k] = std::clamp(static_cast<int>(std::floor(la[k] / cs[k])), 0, G - 1);
            r1[k] = std::clamp(static_cast<int>(std::floor(lb[k] / cs[k])), 0, G - 1);
        }
    }
    // Whether a mesh-space box (centre, half size) can reach into the decal's box: its extent
    // along each of the decal box's axes against the box's range on that axis.
    float row[3][4];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c) row[k][c] = meshToBox(k, c);
    const float rangeLo[3] = {-0.5f, 0.0f, -0.5f}, rangeHi[3] = {0.5f, 1.0f, 0.5f};
    // May accept a box that only comes near, as just the decal's own three axes are tested, but it
    // does not reject one that overlaps beyond rounding. If x is doubled into box space, a centre
    // of 0.4 with half size 0.1 gives 0.8 and a reach of 0.2; the nearest point, 0.6, is past 0.5,
    // so it is rejected.
    auto reaches = [&](Vector3 c, Vector3 h) {
        for (int k = 0; k < 3; ++k) {
            const float centre = row[k][0] * c.x + row[k][1] * c.y + row[k][2] * c.z + row[k][3];
            const float reach =
                std::fabs(row[k][0]) * h.x + std::fabs(row[k][1]) * h.y + std::fabs(row[k][2]) * h.z;
            if (centre - reach > rangeHi[k] || centre + reach < rangeLo[k]) return false;
        }
        return true;
    };
    // Raising the number makes all old marks stale without clearing them. When it wraps to 0 the
    // marks are wiped, since one left from long ago could otherwise match a new query.
    if (++tb.query == 0) {
        std::fill(tb.seen.begin(), tb.seen.end(), 0u);
        std::fill(tb.boxQuery.begin(), tb.boxQuery.end(), 0u);
        tb.query = 1;
    }
    const Vector3 halfCell = tb.cellSize * 0.5f;
    for (int z = r0[2]; z <= r1[2]; ++z)
        for (int y = r0[1]; y <= r1[1]; ++y)
            for (int x = r0[0]; x <= r1[0]; ++x) {
                const Vector3 cellCentre =
                    tb.gridLo + Vector3((static_cast<float>(x) + 0.5f) * tb.cellSize.x,
                                        (static_cast<float>(y) + 0.5f) * tb.cellSize.y,
                                        (static_cast<float>(z) + 0.5f) * tb.cellSize.z);
                // The index range covers the bounds of a possibly rotated box, so many of its
                // cells can lie outside the box itself; this skips their triangles in one test.
                if (!reaches(cellCentre, halfCell)) continue;
                const auto cell = static_cast<size_t>((z * G + y) * G + x);
                for (std::uint32_t i = tb.cellStart[cell]; i < tb.cellStart[cell + 1]; ++i) {
                    const std::uint32_t t = tb.cellTris[i];
                    // A triangle is listed in every cell its bounds touch. It is marked before the
                    // other tests, so one that fails them is not tried again from the next cell.
                    if (tb.seen[t] == tb.query) continue;
                    tb.seen[t] = tb.query;
                    const Vector3& tl = tb.lo[t];
                    const Vector3& th = tb.hi[t];
                    // A projector aimed down has an axis like (0, -1, 0): a roof with normal (0,
                    // 1, 0) gives -1 and stays, while an underside gives 1 and is dropped.
                    // Surfaces edge-on to the axis give 0 and are dropped as well.
                    if (Vector3::Dot(tb.faceNormal[t], axis) >= 0.0f) continue;
                    if (!reaches((tl + th) * 0.5f, (th - tl) * 0.5f)) continue;
                    if (!GatherTriangle(*part, tb, t, meshToBox, meshToRoot, normalToRoot, mirrored, *mesh))
                        return;
                }
            }
}

bool DecalMesh::GatherTriangle(Part& part, TriangleBounds& tb, std::uint32_t t, const Matrix4x4& meshToBox,
                               const Matrix4x4& meshToRoot, const Matrix4x4& normalToRoot, bool mirrored,
                               const Mesh& mesh) {
    const DecalProjection& pj = *part.projection;
    const auto& verts = mesh.vertices;
    const std::uint32_t idx[3] = {tb.indices[t * 3u], tb.indices[t * 3u + 1], tb.indices[t * 3u + 2]};
    Vector3 box[3];
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = idx[k];
        // Neighbouring triangles share vertices, so each one is moved into box space once per
        // query and reused from then on.
        if (tb.boxQuery[v] != tb.query) {
            tb.boxQuery[v] = tb.query;
            tb.boxOf[v] = meshToBox.MultiplyPoint3x4(verts[v]);
        }
        box[k] = tb.boxOf[v];
    }
    // All three corners beyond one face of the box: nothing of it is inside.
    auto allBeyond = [&](int axis, float sign, float limit) {
        // A corner exactly on the face does not count as beyond it, so a triangle that merely
        // touches the box gets through here and is left to the cutter's area test.
        for (const Vector3& v : box)
            if ((axis == 0 ? v.x : axis == 1 ? v.y : v.z) * sign <= limit) return false;
        return true;
    };
    if (allBeyond(0, 1, 0.5f) || allBeyond(0, -1, 0.5f) || allBeyond(1, 1, 1.0f) || allBeyond(1, -1, 0.0f) ||
        allBeyond(2, 1, 0.5f) || allBeyond(2, -1, 0.5f))
        return true;
    // Checked after the overlap test, so the warning appears only when a triangle that could
    // matter is turned away; exactly filling the budget stays silent. The count is of source
    // triangles, before clipping splits them.
    if (part.gathered >= pj.maxTriangles) {
        if (!part.overBudget) {
            part.overBudget = true;
            Log::Warning("[Decals] decal \"" + pj.name + "\" reached its budget of " +
                         std::to_string(pj.maxTriangles) + " triangles; the rest of it is left out");
        }
        return false;
    }
    Pending p;
    // Normals are used only when there is one for each vertex; otherwise all three corners take
    // the face's normal.
    const bool hasNormals = mesh.normals.size() == verts.size();
    const Vector3 a = verts[idx[0]], b = verts[idx[1]], c = verts[idx[2]];
    Vector3 faceRoot = normalToRoot.MultiplyVector(Vector3::Cross(b - a, c - a)).normalized();
    if (mirrored) faceRoot = -faceRoot;
    for (int k = 0; k < 3; ++k) {
        p.box[k] = box[k];
        p.root[k] = meshToRoot.MultiplyPoint3x4(verts[idx[k]]);
        p.normal[k] = hasNormals ? normalToRoot.MultiplyVector(mesh.normals[idx[k]]).normalized() : faceRoot;
    }
    part.pending.push_back(p);
    ++part.gathered;
    return true;
}

// Works on finished vertices, so it has no effect before cutting. The shift adds up: two calls
// with 0.004 lift the decal by 0.008.
void DecalMesh::OffsetActiveProjectorVertices(float distance) {
    Part* part = Active();
    if (!part) return;
    for (Vertex& v : part->vertices) v.position += v.normal * distance;
}

void DecalMesh::Build(Mesh& out) const {
    out.Clear(false);
    std::vector<std::uint32_t> tris;
    for (const Part& p : parts_) {
        // Indices within a part start at 0, so they are moved up by the vertices already written:
        // after a part with 5 vertices, the next part's index 0 becomes 5. Pending triangles that
        // were not cut are not included.
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        for (const Vertex& v : p.vertices) {
            out.vertices.push_back(v.position);
            out.normals.push_back(v.normal);
            out.uv.push_back(v.uv);
            out.colors.push_back(v.color);
        }
        for (std::uint32_t i : p.triangles) tris.push_back(base + i);
    }
    out.SetTriangles(std::move(tris), 0, true);
    out.MarkChanged();
}

namespace {

// The box position decides where to cut, while the root position and normal are carried along and
// blended by the same fraction.
struct ClipVertex {
    Vector3 box, root, normal;
};

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    return {a.box + (b.box - a.box) * t, a.root + (b.root - a.root) * t,
            a.normal + (b.normal - a.normal) * t};
}

// One Sutherland-Hodgman pass: keeps the side where box[axis] * sign <= limit.
int ClipPlane(const ClipVertex* in, int n, ClipVertex* out, int axis, float sign, float limit) {
    auto dist = [&](const ClipVertex& v) {
        const float c = axis == 0 ? v.box.x : axis == 1 ? v.box.y : v.box.z;
        return c * sign - limit;
    };
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % n];
        const float da = dist(a), db = dist(b);
        // Kept corners are copied and a new one is added wherever an edge crosses the plane. With
        // distances -0.2 and 0.3 the fraction is -0.2 / -0.5, or 0.4 of the way. The divisor
        // cannot be zero, as one distance is above 0 and the other is not. A corner lying exactly
        // on the plane before an outside one is written twice, which is harmless to the area.
        if (da <= 0.0f) out[m++] = a;
        if ((da <= 0.0f) != (db <= 0.0f)) out[m++] = Lerp(a, b, da / (da - db));
    }
    return m;
}

}  // namespace

// Appends to the part's geometry and empties the pending list at the end, so calling it again
// without new gathering adds nothing.
void DecalMeshCutter::CutDecalsPlanes(DecalMesh& mesh) {
    DecalMesh::Part* part = mesh.Active();
    if (!part) return;
    const DecalProjection& pj = *part->projection;
    const Rect cell = pj.uvRect;
    // A triangle clipped by six planes has at most nine corners.
    std::array<ClipVertex, 12> bufA{}, bufB{};
    auto inside = [](const Vector3& v) {
        return v.x >= -0.5f && v.x <= 0.5f && v.y >= 0.0f && v.y <= 1.0f && v.z >= -0.5f && v.z <= 0.5f;
    };
    auto emit = [&](const Vector3& box, const Vector3& root, const Vector3& normal) {
        // Clamping absorbs rounding from the clipping, so the uv does not stray into a
        // neighbouring atlas cell. A box x of 0.25 gives 0.75, which in a cell starting at 0.5 and
        // 0.5 wide becomes u 0.875.
        const float u = std::clamp(box.x + 0.5f, 0.0f, 1.0f), w = std::clamp(box.z + 0.5f, 0.0f, 1.0f);
        part->vertices.push_back({root, normal.normalized(),
                                  Vector2(cell.x + u * cell.width, cell.y + w * cell.height), pj.color});
    };
    // Four corners and two triangles per source triangle is only a size guess; the vectors still
    // grow when clipping makes more.
    part->vertices.reserve(part->vertices.size() + part->pending.size() * 4);
    part->triangles.reserve(part->triangles.size() + part->pending.size() * 6);
    for (const DecalMesh::Pending& t : part->pending) {
        // Most triangles of a fine body lie wholly inside: nothing to clip.
        if (inside(t.box[0]) && inside(t.box[1]) && inside(t.box[2])) {
            const auto base = static_cast<std::uint32_t>(part->vertices.size());
            for (int k = 0; k < 3; ++k) emit(t.box[k], t.root[k], t.normal[k]);
            part->triangles.insert(part->triangles.end(), {base, base + 1, base + 2});
            continue;
        }
        int n = 3;
        for (int k = 0; k < 3; ++k) bufA[static_cast<size_t>(k)] = {t.box[k], t.root[k], t.normal[k]};
        ClipVertex* in = bufA.data();
        ClipVertex* out = bufB.data();
        const struct {
            int axis;
            float sign, limit;
        } planes[6] = {{0, 1, 0.5f}, {0, -1, 0.5f}, {1, 1, 1.0f}, {1, -1, 0.0f}, {2, 1, 0.5f}, {2, -1, 0.5f}};
        for (const auto& pl : planes) {
            // Each pass reads the previous result, and the swap leaves the newest polygon in `in`,
            // also when the loop stops early. That is why the code below reads `in` and not `out`.
            n = ClipPlane(in, n, out, pl.axis, pl.sign, pl.limit);
            std::swap(in, out);
            if (n < 3) break;
        }
        if (n < 3) continue;
        // Neighbours that only touch the box along an edge leave a sliver of no area.
        Vector3 area;
        // The summed cross products have twice the polygon's area as their length. The limit is on
        // the square, so polygons under about 0.0000005 in box units are dropped.
        for (int k = 1; k + 1 < n; ++k)
            area += Vector3::Cross(in[k].box - in[0].box, in[k + 1].box - in[0].box);
        if (area.sqrMagnitude() < 1e-12f) continue;
        const auto base = static_cast<std::uint32_t>(part->vertices.size());
        for (int k = 0; k < n; ++k) emit(in[k].box, in[k].root, in[k].normal);
        // A fan keeps the source triangle's winding.
        for (int k = 1; k + 1 < n; ++k) {
            // Five corners give the triangles 0 1 2, 0 2 3 and 0 3 4. This works because clipping
            // a triangle by planes leaves a convex polygon.
            part->triangles.push_back(base);
            part->triangles.push_back(base + static_cast<std::uint32_t>(k));
            part->triangles.push_back(base + static_cast<std::uint32_t>(k + 1));
        }
    }
    part->pending.clear();
}

}  // namespace engine

/*
 * Keeps vertex streams and per-sub-mesh index lists on the CPU and mirrors them into one
 * interleaved vertex buffer and one index buffer. Methods that change uploaded data raise
 * version_, and Bind uploads again when uploadedVersion_ differs from it. Order matters when
 * building a mesh: positions first, then triangles, whose indices are checked against them, then
 * normals, then tangents, which read normals and uv. Loading goes through Model and falls back to
 * a marked copy of the box.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Model.h"
#include "engine/render/Primitives.h"

namespace engine {

// Leaves out the GL names, context and version counters, so the copy starts with none and makes
// its own buffers at its first Bind. Copying the names would have two destructors delete the same
// objects.
Mesh::Mesh(const Mesh& o)
    : Asset(o),
      vertices(o.vertices),
      normals(o.normals),
      tangents(o.tangents),
      uv(o.uv),
      uv2(o.uv2),
      colors(o.colors),
      boneWeights(o.boneWeights),
      bindposes(o.bindposes),
      subMeshes_(o.subMeshes_),
      bounds_(o.bounds_),
      placeholder_(o.placeholder_) {}

// The context generation goes along with each name, because a GL name means something only in the
// context that made it.
Mesh::~Mesh() {
    GraphicsDevice::Delete(GpuObject::VertexArray, vao_, glContext_);
    GraphicsDevice::Delete(GpuObject::Buffer, vbo_, glContext_);
    GraphicsDevice::Delete(GpuObject::Buffer, ibo_, glContext_);
}

// Sub-meshes below the new count keep their triangles, added ones start empty, and a negative
// count acts as 0.
void Mesh::set_subMeshCount(int count) {
    subMeshes_.resize(static_cast<size_t>(std::max(count, 0)));
    ++version_;
}

std::vector<std::uint32_t> Mesh::triangles() const {
    std::vector<std::uint32_t> all;
    for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::set_triangles(std::vector<std::uint32_t> tris) {
    // The old lists are set aside so a rejected index list can be undone. The single empty
    // sub-mesh must exist first, since SetTriangles refuses an index that is not there.
    std::vector<std::vector<std::uint32_t>> old = std::move(subMeshes_);
    subMeshes_.assign(1, {});
    if (!SetTriangles(std::move(tris), 0)) subMeshes_ = std::move(old);
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(int subMesh) const {
    // A static empty list gives the returned reference something to point at for a bad index.
    // Otherwise it points into subMeshes_, so don't hold it across calls that resize or replace
    // the sub-meshes.
    static const std::vector<std::uint32_t> kEmpty;
    if (subMesh < 0 || subMesh >= subMeshCount()) return kEmpty;
    return subMeshes_[static_cast<size_t>(subMesh)];
}

bool Mesh::SetTriangles(std::vector<std::uint32_t> tris, int subMesh, bool calculateBounds) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::Error("[Mesh] SetTriangles: no sub-mesh " + std::to_string(subMesh) + " (mesh has " +
                   std::to_string(subMeshCount()) + ")");
        return false;
    }
    if (tris.size() % 3 != 0) {
        Log::Error("[Mesh] SetTriangles: index count " + std::to_string(tris.size()) +
                   " is not a multiple of 3");
        return false;
    }
    // Checked before anything is stored, because the Recalculate methods index vertices without a
    // check. With 3 vertices, index 3 is refused, so vertices must be filled first.
    for (std::uint32_t i : tris) {
        if (i >= vertices.size()) {
            Log::Error("[Mesh] SetTriangles: index " + std::to_string(i) + " out of range of " +
                       std::to_string(vertices.size()) + " vertices");
            return false;
        }
    }
    subMeshes_[static_cast<size_t>(subMesh)] = std::move(tris);
    if (calculateBounds) RecalculateBounds();
    ++version_;
    return true;
}

std::uint32_t Mesh::GetIndexCount(int subMesh) const {
    return static_cast<std::uint32_t>(GetTriangles(subMesh).size());
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starts from a real vertex, not zero, which would pull the origin into the box: x values 5
    // and 7 give 5..7, not 0..7. Vertices that no triangle uses count too.
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::zero());
    for (const auto& sub : subMeshes_) {
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            std::uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
            // Clockwise front faces (left-handed world): cross(b - a, c - a) points outward.
            Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    }
    for (auto& n : normals) n = n.normalized();
    ++version_;
}

void Mesh::RecalculateTangents() {
    // Without matching uv and normals there is no direction to derive, so each vertex gets the
    // same default that Bind uses for missing tangents.
    if (uv.size() != vertices.size() || normals.size() != vertices.size()) {
        tangents.assign(vertices.size(), Vector4(1, 0, 0, 1));
        ++version_;
        return;
    }
    std::vector<Vector3> tan(vertices.size()), bit(vertices.size());
    for (const auto& sub : subMeshes_) {
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            std::uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
            Vector3 e1 = vertices[b] - vertices[a], e2 = vertices[c] - vertices[a];
            Vector2 d1 = uv[b] - uv[a], d2 = uv[c] - uv[a];
            // Twice the signed area of the triangle in uv space. It is 0 when the uvs fall on a
            // line, such as (0,0), (1,0), (2,0), and dividing by it would spread infinities to the
            // shared vertices.
            float det = d1.x * d2.y - d2.x * d1.y;
            if (std::fabs(det) < 1e-12f) continue;
            float r = 1.0f / det;
            // Solves e1 = t*d1.x + bt*d1.y and the same for e2. With d1=(2,0) and d2=(0,2), det is
            // 4 and t is e1/2: the movement per unit of u.
            Vector3 t = (e1 * d2.y - e2 * d1.y) * r;
            Vector3 bt = (e2 * d1.x - e1 * d2.x) * r;
            for (auto k : {a, b, c}) {
                tan[k] += t;
                bit[k] += bt;
            }
        }
    }
    tangents.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        Vector3 n = normals[i];
        // Removes the part along the normal, so the summed tangent lies in the surface again.
        Vector3 t = (tan[i] - n * Vector3::Dot(n, tan[i])).normalized();
        // No usable triangle touched this vertex, or their tangents cancelled out. Any
        // perpendicular will do, but crossing with up fails when the normal is itself near
        // vertical, hence the switch to right.
        if (t == Vector3::zero())
            t = Vector3::Cross(n, std::fabs(n.y) < 0.99f ? Vector3::up() : Vector3::right()).normalized();
        // Records whether the uvs are mirrored, so the bitangent can be rebuilt as cross(n, t) *
        // w.
        float w = Vector3::Dot(Vector3::Cross(n, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] = Vector4(t, w);
    }
    ++version_;
}

void Mesh::Clear(bool) {
    vertices.clear();
    normals.clear();
    tangents.clear();
    uv.clear();
    uv2.clear();
    colors.clear();
    boneWeights.clear();
    bindposes.clear();
    // One empty sub-mesh stays, so SetTriangles on sub-mesh 0 works right after a clear.
    subMeshes_.assign(1, {});
    bounds_ = Bounds();
    ++version_;
}

void Mesh::CombineMeshes(const std::vector<CombineInstance>& parts, bool merge, bool useMatrices) {
    // Built in a separate mesh because this mesh may itself be one of the parts.
    Mesh out;
    out.subMeshes_.clear();
    if (merge) out.subMeshes_.emplace_back();
    bool anyNormals = false, anyTangents = false, anyUv = false, anyUv2 = false, anyColors = false;
    // A stream is kept if any part has it. Parts without it are padded with defaults below, so the
    // stream stays as long as vertices.
    for (const auto& p : parts) {
        if (!p.mesh) continue;
        anyNormals |= !p.mesh->normals.empty();
        anyTangents |= !p.mesh->tangents.empty();
        anyUv |= !p.mesh->uv.empty();
        anyUv2 |= !p.mesh->uv2.empty();
        anyColors |= !p.mesh->colors.empty();
    }
    for (const auto& p : parts) {
        if (!p.mesh || p.subMeshIndex < 0 || p.subMeshIndex >= p.mesh->subMeshCount()) continue;
        const Mesh& m = *p.mesh;
        // Shifts the part's indices past the vertices already added: after a 24-vertex part, index
        // 5 becomes 29. All of the mesh's vertices are copied, including those its chosen sub-mesh
        // does not use.
        auto base = static_cast<std::uint32_t>(out.vertices.size());
        // The inverse transpose keeps normals perpendicular under uneven scale: with scale
        // (2,1,1), normal (1,1,0) turns to (0.5,1,0) before normalizing. Tangents lie along the
        // surface, so they take the plain matrix.
        Matrix4x4 normalMatrix = p.transform.inverse().transpose();
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            out.vertices.push_back(useMatrices ? p.transform.MultiplyPoint3x4(m.vertices[i]) : m.vertices[i]);
            if (anyNormals) {
                Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
                out.normals.push_back(useMatrices ? normalMatrix.MultiplyVector(n).normalized() : n);
            }
            if (anyTangents) {
                Vector4 t = i < m.tangents.size() ? m.tangents[i] : Vector4(1, 0, 0, 1);
                Vector3 d = useMatrices ? p.transform.MultiplyVector(Vector3(t)).normalized() : Vector3(t);
                out.tangents.push_back(Vector4(d, t.w));
            }
            if (anyUv) out.uv.push_back(i < m.uv.size() ? m.uv[i] : Vector2::zero());
            if (anyUv2) out.uv2.push_back(i < m.uv2.size() ? m.uv2[i] : Vector2::zero());
            if (anyColors) out.colors.push_back(i < m.colors.size() ? m.colors[i] : Color::white());
        }
        const auto& src = m.subMeshes_[static_cast<size_t>(p.subMeshIndex)];
        if (!merge) out.subMeshes_.emplace_back();
        auto& dst = out.subMeshes_.back();
        // A mirroring matrix turns faces inside out: keep them facing outwards.
        bool flip = useMatrices && p.transform.determinant() < 0.0f;
        // Swapping the last two corners reverses the winding: 0,1,2 with base 24 becomes 24,26,25.
        for (size_t i = 0; i + 2 < src.size(); i += 3) {
            dst.push_back(base + src[i]);
            dst.push_back(base + src[flip ? i + 2 : i + 1]);
            dst.push_back(base + src[flip ? i + 1 : i + 2]);
        }
    }
    // Reached when nothing was merged in and each part was skipped; sub-mesh 0 still has to exist.
    if (out.subMeshes_.empty()) out.subMeshes_.emplace_back();
    vertices = std::move(out.vertices);
    normals = std::move(out.normals);
    tangents = std::move(out.tangents);
    uv = std::move(out.uv);
    uv2 = std::move(out.uv2);
    colors = std::move(out.colors);
    subMeshes_ = std::move(out.subMeshes_);
    RecalculateBounds();
    ++version_;
}

std::shared_ptr<Mesh> Mesh::Placeholder(const std::string& path) {
    // A copy: the shared box itself must stay a plain box.
    auto m = std::make_shared<Mesh>(*Primitives::Box());
    m->path = path;
    m->name = "placeholder";
    m->markPlaceholder();
    return m;
}

std::shared_ptr<Mesh> Mesh::LoadFromContent(const std::string& path) { return Model::LoadMesh(path); }

std::shared_ptr<Mesh> Mesh::LoadOrPlaceholder(const std::string& path) {
    // A model file wins over a primitive of the same name. Model::Exists is not asked about a path
    // that IsSafePath rejects.
    if (!Resources::IsSafePath(path) || !Model::Exists(path)) {
        // Built-in primitives are addressable by name from content files.
        if (auto prim = Primitives::ByName(path)) return prim;
        Log::Error("[Mesh] no mesh \"" + path + "\" under content/; drawing a placeholder");
        return Placeholder(path);
    }
    auto m = Resources::Load<Mesh>(path);
    // Callers get a mesh on each path through here, never null.
    return m ? m : Placeholder(path);
}

// Mesh fields go through the placeholder route, so a bad reference still yields something to draw.
template <>
std::shared_ptr<Mesh> LoadAssetForField<Mesh>(const std::string& path, ReadContext&) {
    return Mesh::LoadOrPlaceholder(path);
}

bool detail::RegisterMeshLoader() {
    // The local static makes registration happen once, however often this is called.
    static const bool done = [] {
        Resources::RegisterLoader<Mesh>(&Mesh::LoadFromContent);
        return true;
    }();
    return done;
}

namespace {
// Copied to the GPU as raw bytes: 14 floats (56 bytes) plus 4 colour bytes make 60, with no
// padding.
struct GpuVertex {
    float pos[3];
    float normal[3];
    float tangent[4];
    float uv[2];
    float uv2[2];
    std::uint8_t color[4];
};
// The GPU skinning pass writes this layout field for field: change both together.
static_assert(sizeof(GpuVertex) == Mesh::kGpuVertexBytes);
}  // namespace

bool Mesh::Bind() {
    if (!GraphicsDevice::hasContext()) return false;
    // Names from an earlier context mean nothing now, so they are dropped without deleting.
    // Version 0 never matches version_, which starts at 1, so the data is uploaded again.
    if (glContext_ != GraphicsDevice::contextGeneration()) {
        vao_ = vbo_ = ibo_ = 0;
        uploadedVersion_ = 0;
    }
    if (vao_ == 0) {
        glContext_ = GraphicsDevice::contextGeneration();
        gl::GenVertexArrays(1, &vao_);
        gl::GenBuffers(1, &vbo_);
        gl::GenBuffers(1, &ibo_);
        // The vertex array must be bound first, as it records the index buffer binding and the
        // attributes. Each attribute also captures the vertex buffer bound at that moment.
        gl::BindVertexArray(vao_);
        gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        auto attr = [](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t offset) {
            gl::EnableVertexAttribArray(loc);
            gl::VertexAttribPointer(loc, n, type, norm, sizeof(GpuVertex),
                                    reinterpret_cast<const void*>(offset));
        };
        attr(0, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, pos));
        attr(1, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, normal));
        attr(2, 4, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, tangent));
        attr(3, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, uv));
        attr(4, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, uv2));
        // Normalized, so byte 255 reaches the shader as 1.0.
        attr(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GpuVertex, color));
    } else {
        gl::BindVertexArray(vao_);
    }
    if (uploadedVersion_ != version_) {
        std::vector<GpuVertex> buf(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            GpuVertex& g = buf[i];
            g.pos[0] = vertices[i].x, g.pos[1] = vertices[i].y, g.pos[2] = vertices[i].z;
            Vector3 n = i < normals.size() ? normals[i] : Vector3::up();
            g.normal[0] = n.x, g.normal[1] = n.y, g.normal[2] = n.z;
            Vector4 t = i < tangents.size() ? tangents[i] : Vector4(1, 0, 0, 1);
            g.tangent[0] = t.x, g.tangent[1] = t.y, g.tangent[2] = t.z, g.tangent[3] = t.w;
            Vector2 a = i < uv.size() ? uv[i] : Vector2::zero();
            Vector2 b = i < uv2.size() ? uv2[i] : Vector2::zero();
            g.uv[0] = a.x, g.uv[1] = a.y, g.uv2[0] = b.x, g.uv2[1] = b.y;
            Color32 c = i < colors.size() ? Color32(colors[i]) : Color32(255, 255, 255, 255);
            g.color[0] = c.r, g.color[1] = c.g, g.color[2] = c.b, g.color[3] = c.a;
        }
        // Binding the vertex array brings back the index buffer but not GL_ARRAY_BUFFER, so only
        // this one is bound again.
        gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buf.size() * sizeof(GpuVertex)), buf.data(),
                       GL_STATIC_DRAW);
        // Sub-meshes are laid end to end in order, which SubMeshOffset relies on.
        auto all = triangles();
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(std::uint32_t)),
                       all.data(), GL_STATIC_DRAW);
        uploadedVersion_ = version_;
    }
    return true;
}

// Counts the indices before the sub-mesh, 4 bytes each: after sub-meshes of 6 and 12 indices, the
// third starts at byte 72.
std::uint32_t Mesh::SubMeshOffset(int subMesh) const {
    std::uint32_t off = 0;
    for (int i = 0; i < subMesh && i < subMeshCount(); ++i) off += GetIndexCount(i);
    return off * static_cast<std::uint32_t>(sizeof(std::uint32_t));
}

}  // namespace engine

/*
 * Poses a mesh from its bones and hands the result out for drawing. GetDrawMesh() keeps a private
 * copy of the shared mesh, works out one matrix per bone with SkinMatrices(), and lets GpuSkin()
 * fill the copy or falls back to BakeMesh() on the CPU. The copy is remade when the source mesh or
 * its version changes, and the pose is redone when the matrices differ. Boxes from
 * RecalculateBoneBounds() give bounds() its posed extent; without them the mesh's own box is used.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include <cmath>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"

namespace engine {

SkinnedMeshRenderer::SkinnedMeshRenderer() = default;

SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

// Each matrix takes a mesh vertex into its bone's space, out to the world where the bone is now,
// then into this object's space. With plain offsets: a vertex at x 2 on a bone bound at 2 becomes
// 0, then 5 with the bone at 5, then 4 with this object at 1.
void SkinnedMeshRenderer::SkinMatrices(std::vector<Matrix4x4>& out) const {
    const Mesh* mesh = sharedMesh.get();
    size_t n = mesh ? mesh->bindposes.size() : 0;
    out.resize(n);
    Matrix4x4 toLocal = transform()->worldToLocalMatrix();
    for (size_t i = 0; i < n; ++i) {
        Transform* b = i < bones.size() ? bones[i].get() : nullptr;
        // A missing bone stays in its bind pose relative to this object.
        out[i] = b ? toLocal * b->localToWorldMatrix() * mesh->bindposes[i] : Matrix4x4::identity();
    }
}

void SkinnedMeshRenderer::RecalculateBoneBounds() {
    boneBounds.clear();
    const Mesh* mesh = sharedMesh.get();
    if (!mesh) return;
    size_t n = mesh->bindposes.size();
    std::vector<bool> seen(n, false);
    boneBounds.assign(n, Bounds());
    for (size_t v = 0; v < mesh->vertices.size() && v < mesh->boneWeights.size(); ++v) {
        const BoneWeight& bw = mesh->boneWeights[v];
        for (int k = 0; k < 4; ++k) {
            int b = bw.boneIndex[k];
            // A vertex grows the box of each bone that pulls on it, up to four; unused slots and
            // out-of-range indices are skipped.
            if (bw.weight[k] <= 0.0f || b < 0 || static_cast<size_t>(b) >= n) continue;
            Vector3 p = mesh->bindposes[static_cast<size_t>(b)].MultiplyPoint3x4(mesh->vertices[v]);
            if (!seen[static_cast<size_t>(b)]) {
                boneBounds[static_cast<size_t>(b)] = Bounds(p, Vector3::zero());
                seen[static_cast<size_t>(b)] = true;
            } else {
                boneBounds[static_cast<size_t>(b)].Encapsulate(p);
            }
        }
    }
    // Bones that move no vertex get an empty box far from nothing: mark with negative size.
    for (size_t b = 0; b < n; ++b)
        if (!seen[b]) boneBounds[b] = Bounds(Vector3::zero(), Vector3(-1, -1, -1));
}

Bounds SkinnedMeshRenderer::bounds() const {
    const Mesh* mesh = sharedMesh.get();
    if (!mesh) return Renderer::bounds();
    // Without one box per bind pose the boxes cannot be matched to bones, so the mesh box is moved
    // as a rigid whole.
    if (mesh->bindposes.empty() || boneBounds.size() != mesh->bindposes.size())
        return TransformBounds(mesh->bounds(), transform()->localToWorldMatrix());
    bool any = false;
    Bounds out;
    Matrix4x4 toWorld = transform()->localToWorldMatrix();
    for (size_t i = 0; i < boneBounds.size(); ++i) {
        // The negative size marks a bone that moves nothing; a bone with a single vertex has size
        // 0 and still counts.
        if (boneBounds[i].size().x < 0.0f) continue;
        Transform* b = i < bones.size() ? bones[i].get() : nullptr;
        // bone world x bind pose maps the mesh into the world; the box is in bone space.
        Matrix4x4 m = b ? b->localToWorldMatrix() : toWorld * mesh->bindposes[i].inverse();
        Bounds w = TransformBounds(boneBounds[i], m);
        if (!any)
            out = w;
        else
            out.Encapsulate(w);
        any = true;
    }
    return any ? out : TransformBounds(mesh->bounds(), toWorld);
}

void SkinnedMeshRenderer::PreparePosed() {
    // The caller must have checked sharedMesh for null.
    if (posed_ && posedFrom_ == sharedMesh.get() && posedFromVersion_ == sharedMesh->version()) return;
    posed_ = std::make_shared<Mesh>(*sharedMesh);
    posed_->path.clear();
    posed_->name = sharedMesh->name + " (Posed)";
    posedFrom_ = sharedMesh.get();
    posedFromVersion_ = sharedMesh->version();
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) {
    const Mesh* mesh = sharedMesh.get();
    if (!mesh) {
        out.Clear();
        return;
    }
    // Copying is skipped while the same target is posed again; only one target is remembered, so
    // alternating between two copies everything each time.
    if (&out != bakedInto_ || bakedFromVersion_ != mesh->version() ||
        out.vertexCount() != mesh->vertexCount() || out.normals.size() != mesh->normals.size() ||
        out.tangents.size() != mesh->tangents.size()) {
        // A fresh target: copy every stream and the sub-meshes once.
        out.Clear();
        out.vertices = mesh->vertices;
        out.normals = mesh->normals;
        out.tangents = mesh->tangents;
        out.uv = mesh->uv;
        out.uv2 = mesh->uv2;
        out.colors = mesh->colors;
        out.set_subMeshCount(mesh->subMeshCount());
        for (int s = 0; s < mesh->subMeshCount(); ++s) out.SetTriangles(mesh->GetTriangles(s), s, false);
        bakedInto_ = &out;
        bakedFromVersion_ = mesh->version();
    }
    SkinMatrices(matrices_);
    size_t nb = matrices_.size();
    size_t nv = mesh->vertices.size();
    bool weighted = mesh->boneWeights.size() == nv && nb > 0;
    bool hasN = mesh->normals.size() == nv, hasT = mesh->tangents.size() == nv;
    // Each bone's 3x4 part, row by row: the blend below reads twelve floats a bone.
    rows_.resize(nb * 12);
    for (size_t b = 0; b < nb; ++b) {
        const float* s = matrices_[b].data();
        float* r = &rows_[b * 12];
        // Matrix data is stored by column, so element 12, the x offset, lands in r[3].
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 4; ++c) r[row * 4 + c] = s[c * 4 + row];
    }
    static const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    auto unit = [](float x, float y, float z) {
        float len2 = x * x + y * y + z * z;
        // A vector too short to normalise becomes zero instead of dividing by zero.
        float inv = len2 > 1e-20f ? 1.0f / std::sqrt(len2) : 0.0f;
        return Vector3(x * inv, y * inv, z * inv);
    };
    for (size_t v = 0; v < nv; ++v) {
        float m[12];
        if (weighted) {
            const BoneWeight& bw = mesh->boneWeights[v];
            for (float& x : m) x = 0.0f;
            for (int k = 0; k < 4; ++k) {
                float w = bw.weight[k];
                auto b = static_cast<size_t>(bw.boneIndex[k]);
                // A negative index turns into a huge size_t and is dropped by the same test.
                // Weights are not rescaled: 0.75 and 0.25 on bones with x offsets 4 and 0 give
                // m[3] = 3.
                if (w <= 0.0f || b >= nb) continue;
                const float* r = &rows_[b * 12];
                for (int i = 0; i < 12; ++i) m[i] += r[i] * w;
            }
        } else {
            for (int i = 0; i < 12; ++i) m[i] = kIdentity[i];
        }
        const Vector3& p = mesh->vertices[v];
        out.vertices[v] = {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
                           m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                           m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
        if (hasN) {
            const Vector3& n = mesh->normals[v];
            // Directions leave out the offsets m[3], m[7] and m[11], and are normalised again
            // because a blend of rotations can shorten them.
            out.normals[v] = unit(m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
                                  m[8] * n.x + m[9] * n.y + m[10] * n.z);
        }
        if (hasT) {
            const Vector4& t = mesh->tangents[v];
            out.tangents[v] =
                Vector4(unit(m[0] * t.x + m[1] * t.y + m[2] * t.z, m[4] * t.x + m[5] * t.y + m[6] * t.z,
                             m[8] * t.x + m[9] * t.y + m[10] * t.z),
                        t.w);
        }
    }
    out.RecalculateBounds();
    out.MarkChanged();
}

std::shared_ptr<Mesh> SkinnedMeshRenderer::GetDrawMesh(const Camera*, Matrix4x4& localToWorld) {
    if (!sharedMesh) return nullptr;
    localToWorld = transform()->localToWorldMatrix();
    if (sharedMesh->isPlaceholder() || sharedMesh->bindposes.empty()) return sharedMesh;
    // Must be read before PreparePosed(), which makes the copy match and would hide that it was
    // just replaced and holds no current pose.
    bool fresh = posed_ && posedFrom_ == sharedMesh.get() && posedFromVersion_ == sharedMesh->version();
    PreparePosed();
    SkinMatrices(matrices_);
    // The shadow pass and each camera ask again in one frame: pose once per pose.
    if (fresh && havePosed_ && matrices_ == lastMatrices_ && lastGpu_ == GraphicsDevice::hasContext())
        return posed_;
    lastGpu_ = false;
    if (GraphicsDevice::hasContext() && static_cast<int>(sharedMesh->bindposes.size()) <= Model::kMaxBones &&
        sharedMesh->boneWeights.size() == sharedMesh->vertices.size()) {
        if (!gpu_) gpu_.reset(NewGpuSkinState());
        lastGpu_ = GpuSkin(*gpu_, *sharedMesh, *posed_, matrices_);
    }
    // Also the path taken when the skin has too many bones, lacks one weight entry per vertex, or
    // GpuSkin() returns false.
    if (!lastGpu_) BakeMesh(*posed_);
    lastMatrices_ = matrices_;
    havePosed_ = true;
    return posed_;
}

}  // namespace engine

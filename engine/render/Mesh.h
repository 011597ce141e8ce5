#pragma once
// Vertex data with 32-bit triangle indices split into sub-meshes (one per material slot).
// Lives on the CPU; the GPU copy is made on first draw with a context and refreshed when the
// data changes.
//
//   auto m = std::make_shared<engine::Mesh>();
//   m->vertices = {...}; m->SetTriangles({0, 1, 2}, 0); m->RecalculateNormals(); m->RecalculateBounds();
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

class Mesh;

// Up to four bones moving a vertex, with weights that add up to 1 (unused slots weigh 0).
struct BoneWeight {
    int boneIndex[4] = {0, 0, 0, 0};
    float weight[4] = {0, 0, 0, 0};
};

// One part of a mesh combine.
struct CombineInstance {
    std::shared_ptr<Mesh> mesh;
    int subMeshIndex = 0;
    Matrix4x4 transform = Matrix4x4::identity();
};

class Mesh : public Asset {
public:
    Mesh() = default;
    // A readable copy (per-instance meshes); the GPU copy is not shared.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh() override;

    // Per-vertex streams. Optional streams are empty or as long as `vertices`. Edit the
    // vectors directly, then call MarkChanged (or any Recalculate*/Set* call).
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Vector2> uv;
    std::vector<Vector2> uv2;
    std::vector<Color> colors;
    // Skinning: per-vertex bones (empty or as long as `vertices`) and, per bone, the matrix from
    // the mesh's space into the bone's space in the bind pose.
    std::vector<BoneWeight> boneWeights;
    std::vector<Matrix4x4> bindposes;

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void set_subMeshCount(int count);

    // All sub-meshes' triangles together, or one sub-mesh's.
    std::vector<std::uint32_t> triangles() const;
    void set_triangles(std::vector<std::uint32_t> tris);  // one sub-mesh
    const std::vector<std::uint32_t>& GetTriangles(int subMesh) const;
    // Indices past the vertex count, or a count not a multiple of 3, log one error and
    // change nothing.
    bool SetTriangles(std::vector<std::uint32_t> tris, int subMesh, bool calculateBounds = true);
    std::uint32_t GetIndexCount(int subMesh) const;

    Bounds bounds() const { return bounds_; }
    void set_bounds(const Bounds& b) { bounds_ = b; }
    void RecalculateBounds();
    // Smooth normals: area-weighted face normals summed per vertex.
    void RecalculateNormals();
    void RecalculateTangents();
    void Clear(bool keepVertexLayout = true);
    // Marks the streams for re-upload after direct edits.
    void MarkChanged() { ++version_; }
    std::uint64_t version() const { return version_; }

    bool isReadable() const { return true; }
    // The stand-in drawn in magenta for a mesh file that failed to load.
    bool isPlaceholder() const { return placeholder_; }
    void markPlaceholder() { placeholder_ = true; }

    // Joins meshes: with mergeSubMeshes every part's triangles go into one sub-mesh, else each
    // part becomes a sub-mesh. With useMatrices each part's transform is applied (normals and
    // tangents by its rotation/scale). Parts with a null mesh or missing sub-mesh are skipped.
    void CombineMeshes(const std::vector<CombineInstance>& parts, bool mergeSubMeshes = true,
                       bool useMatrices = true);

    // A mesh of a model file (see Model): "Cars/Rim" is the first mesh of content/Cars/Rim.glb
    // (or .gltf), "Tire#Side" the mesh named "Side" (or the mesh of the node named "Side"). A
    // missing file reads as null; a broken one logs one error and gives the placeholder (a
    // unit box).
    static std::shared_ptr<Mesh> LoadFromContent(const std::string& path);
    // For references from content files: missing or broken gives one error and the placeholder.
    static std::shared_ptr<Mesh> LoadOrPlaceholder(const std::string& path);
    static std::shared_ptr<Mesh> Placeholder(const std::string& path = "");

    // GPU side (renderer only): binds the vertex array, uploading when changed. False headless.
    bool Bind();
    // Byte offset and count of a sub-mesh in the uploaded index buffer.
    std::uint32_t SubMeshOffset(int subMesh) const;
    // The GL vertex buffer made by Bind (0 before); GPU skinning writes posed vertices into it,
    // in the layout Bind uploads: position, normal, tangent, uv, uv2 (floats), RGBA8 colour.
    std::uint32_t vertexBuffer() const { return vbo_; }
    static constexpr int kGpuVertexBytes = 60;

private:
    std::vector<std::vector<std::uint32_t>> subMeshes_{{}};
    Bounds bounds_;
    std::uint64_t version_ = 1;
    bool placeholder_ = false;
    std::uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::uint64_t glContext_ = 0;
    std::uint64_t uploadedVersion_ = 0;
};

template <>
std::shared_ptr<Mesh> LoadAssetForField<Mesh>(const std::string& path, ReadContext& ctx);

namespace detail {
bool RegisterMeshLoader();
inline const bool meshLoaderRegistered = RegisterMeshLoader();
}  // namespace detail

}  // namespace engine

#pragma once
// Draws a mesh bent by bones: each vertex follows up to four bone transforms by its weights,
// from the bind pose the mesh stores (Mesh::bindposes). With a graphics context the vertices
// are posed on the GPU (a vertex-stage pass kept within GLSL ES 3.0 that writes the posed
// vertices for the normal draw); headless, or when the GPU pass is not available, BakeMesh
// poses them on the CPU. The bounds follow the pose: each bone carries the box of the
// vertices it moves.
//
//   auto* smr = go->AddComponent<engine::SkinnedMeshRenderer>();
//   smr->sharedMesh = mesh;                 // with boneWeights and bindposes
//   smr->bones = {hips, spine};             // one transform per bind pose
//   smr->RecalculateBoneBounds();
//   engine::Mesh posed; smr->BakeMesh(posed);   // vertices in this object's space
#include <memory>
#include <vector>

#include "engine/core/MathJson.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
public:
    ENGINE_COMPONENT(SkinnedMeshRenderer)
    std::shared_ptr<Mesh> sharedMesh;
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;
    // Per bone (in the bone's bind space): the box of the vertices it moves. Filled by
    // RecalculateBoneBounds; written to files so loading does not redo it.
    std::vector<Bounds> boneBounds;
    ENGINE_FIELDS_WITH_BASE(Renderer, sharedMesh, bones, rootBone, boneBounds)

    SkinnedMeshRenderer();
    ~SkinnedMeshRenderer() override;

    // Poses the shared mesh into `out` (vertices, normals, tangents in this object's space;
    // the other streams and sub-meshes copied, once when `out` is baked into again).
    void BakeMesh(Mesh& out);
    // The skinning matrices of the current pose: this object's world-to-local x bone
    // local-to-world x bind pose. A missing bone counts as its bind pose.
    void SkinMatrices(std::vector<Matrix4x4>& out) const;
    void RecalculateBoneBounds();

    Bounds bounds() const override;
    std::shared_ptr<Mesh> GetDrawMesh(const Camera* camera, Matrix4x4& localToWorld) override;
    // Whether the last GetDrawMesh posed the mesh on the GPU.
    bool lastPosedOnGpu() const { return lastGpu_; }
    // The mesh the renderer draws (posed by the last GetDrawMesh); null before.
    std::shared_ptr<Mesh> posedMesh() const { return posed_; }

    struct GpuState;
    struct GpuStateDeleter {
        void operator()(GpuState* state) const;
    };

private:
    std::shared_ptr<Mesh> posed_;
    const Mesh* posedFrom_ = nullptr;
    std::uint64_t posedFromVersion_ = 0;
    std::unique_ptr<GpuState, GpuStateDeleter> gpu_;
    bool lastGpu_ = false;
    std::vector<Matrix4x4> matrices_, lastMatrices_;
    std::vector<float> rows_;
    bool havePosed_ = false;
    // The mesh the last BakeMesh filled and the source version it copied: later bakes into it
    // only rewrite the posed streams.
    const Mesh* bakedInto_ = nullptr;
    std::uint64_t bakedFromVersion_ = 0;
    void PreparePosed();
};

// The GPU pass (internal): poses `source` into the vertex buffer of `target` (a copy of source
// bound once). False when the context cannot run it; the caller then poses on the CPU.
bool GpuSkin(SkinnedMeshRenderer::GpuState& state, Mesh& source, Mesh& target,
             const std::vector<Matrix4x4>& matrices);
SkinnedMeshRenderer::GpuState* NewGpuSkinState();
// Reads back the positions the GPU pass wrote (tests and checks); false without a context.
bool ReadBackPositions(Mesh& target, std::vector<Vector3>& positions);

}  // namespace engine

#pragma once
// Draws the mesh of the MeshFilter on the same object, one material per sub-mesh.
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
public:
    ENGINE_COMPONENT(MeshRenderer)

    Bounds bounds() const override;
    std::shared_ptr<Mesh> GetDrawMesh(const Camera* camera, Matrix4x4& localToWorld) override;
};

// World bounds of a local box under a matrix.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m);

}  // namespace engine

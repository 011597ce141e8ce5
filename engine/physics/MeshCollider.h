#pragma once
// A convex hull of the mesh's points, or the triangle mesh itself (static ground only: a
// triangle mesh on a moving body is treated as its hull, with a warning).
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMesh.h"

class btTriangleIndexVertexArray;

namespace engine {

class MeshCollider : public Collider {
    ENGINE_COMPONENT(MeshCollider)
public:
    MeshCollider();
    ~MeshCollider() override;

    bool convex = false;
    // Content files name the triangle mesh by resource path (an .obj under content/); it is
    // read when the collider wakes, unless a mesh was set in code.
    std::string meshResource;
    ENGINE_FIELDS_WITH_BASE(Collider, convex, meshResource)

    void Awake() override;

    const std::shared_ptr<const PhysicsMesh>& sharedMesh() const { return mesh_; }
    // Rebuilds the shape at the next physics sync.
    void set_sharedMesh(std::shared_ptr<const PhysicsMesh> mesh);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, Vector3& offset) override;
    ShapeKey shapeKey() const override {
        return {convex ? 1.0f : 0.0f, static_cast<float>(meshVersion_), 0, 0, 0, 0, 0, 0};
    }
    float volume(Vector3 scale) const override;
    bool canBeDynamic() const override { return convex; }

private:
    std::shared_ptr<const PhysicsMesh> mesh_;
    int meshVersion_ = 0;
    // Scaled copies Bullet reads from while the triangle shape lives.
    std::vector<float> scaledVertices_;
    std::vector<int> indices_;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface_;
};

}  // namespace engine

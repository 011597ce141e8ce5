/*
 * Builds a convex hull or a triangle shape from a mesh that is set in code or loaded in Awake.
 * Both ways pass through set_sharedMesh, whose version count is part of the shape key. The
 * triangle shape reads from buffers held by this collider, so these must stay in place while it
 * lives.
 */
#include "engine/physics/MeshCollider.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::set_sharedMesh(std::shared_ptr<const PhysicsMesh> mesh) {
    mesh_ = std::move(mesh);
    // The count changes the shape key even when the same mesh is set again, which is how a mesh
    // edited in place can be rebuilt.
    ++meshVersion_;
}

void MeshCollider::Awake() {
    if (mesh_ || meshResource.empty()) return;
    // The static initialiser registers the loader once for all colliders, before the first load
    // needs it.
    static const bool loaderRegistered = [] {
        Resources::RegisterLoader<PhysicsMesh>(&PhysicsMesh::LoadFromContent);
        return true;
    }();
    (void)loaderRegistered;
    // A failed load leaves mesh_ null, and BuildShape then gives no shape.
    if (auto mesh = Resources::Load<PhysicsMesh>(meshResource)) set_sharedMesh(std::move(mesh));
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(Vector3 scale, Vector3& offset) {
    offset = Vector3::zero();
    // The interface holds pointers into the two vectors, so it goes before they are emptied.
    meshInterface_.reset();
    scaledVertices_.clear();
    indices_.clear();
    if (!mesh_ || mesh_->vertices.empty()) return nullptr;
    const auto& verts = mesh_->vertices;
    bool hull = convex || buildAsHull();
    if (!convex && hull)
        Log::Warning("MeshCollider on '" + name() +
                     "': a triangle mesh cannot move with a body; using its convex hull");
    if (hull) {
        auto shape = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box update, which is then done once after the last
        // point instead of for each one.
        for (const Vector3& v : verts) shape->addPoint(ToBt(Vector3::Scale(v, scale)), false);
        shape->recalcLocalAabb();
        shape->setMargin(0.01f);
        return shape;
    }
    // Keep only whole, in-range triangles: a bad index must not reach Bullet.
    const auto& tris = mesh_->triangles;
    int count = static_cast<int>(verts.size());
    // The i + 2 bound leaves out an incomplete last triangle: of 7 indices, 6 are read and the
    // warning below fires.
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        int a = tris[i], b = tris[i + 1], c = tris[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        indices_.insert(indices_.end(), {a, b, c});
    }
    if (indices_.size() != (tris.size() / 3) * 3 || tris.size() % 3 != 0)
        Log::Warning("MeshCollider on '" + name() + "': triangles with bad indices were skipped");
    // Returns no shape when no usable triangle is left, so no tree is built over an empty mesh.
    if (indices_.empty()) return nullptr;
    scaledVertices_.reserve(verts.size() * 3);
    for (const Vector3& v : verts) {
        Vector3 s = Vector3::Scale(v, scale);
        scaledVertices_.insert(scaledVertices_.end(), {s.x, s.y, s.z});
    }
    // Bullet keeps these pointers and does not copy the data. Resizing either vector while the
    // shape is in use would leave it reading freed memory.
    meshInterface_ = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices_.size() / 3), indices_.data(), static_cast<int>(3 * sizeof(int)), count,
        scaledVertices_.data(), static_cast<int>(3 * sizeof(float)));
    return std::make_unique<btBvhTriangleMeshShape>(meshInterface_.get(), true);
}

// Uses the bounding box as an estimate, not the enclosed volume: a mesh of 2 by 1 by 1 at scale 2
// gives 4 * 2 * 2 = 16.
float MeshCollider::volume(Vector3 scale) const {
    if (!mesh_ || mesh_->vertices.empty()) return 0.0f;
    Vector3 lo = mesh_->vertices[0], hi = lo;
    for (const Vector3& v : mesh_->vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    Vector3 s = AbsScale(Vector3::Scale(hi - lo, scale));
    return s.x * s.y * s.z;
}

}  // namespace engine

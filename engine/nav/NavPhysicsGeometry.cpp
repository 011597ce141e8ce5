/*
 * Turns an object's box and mesh colliders into build sources for the navigation mesh, through a
 * callback that NavMeshBuilder holds under a fixed name. Both kinds pass the same static-solid
 * filter and are placed by the object's local-to-world matrix.
 */
#include "engine/nav/NavPhysicsGeometry.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Moving bodies are obstacles of the moment, not ground: only colliders without a dynamic body.
bool IsStaticSolid(const Collider* c) {
    if (!c->enabled() || c->isTrigger) return false;
    const Rigidbody* rb = c->attachedRigidbody();
    return rb == nullptr || rb->isKinematic;
}

void CollidersOf(GameObject* go, std::vector<NavMeshBuildSource>& out) {
    const Matrix4x4& world = go->transform()->localToWorldMatrix();
    for (BoxCollider* box : go->GetComponents<BoxCollider>()) {
        if (!IsStaticSolid(box)) continue;
        // The centre offset is applied in local space, before the world matrix, so it turns and
        // scales with the object.
        out.push_back(NavMeshBuildSource::Box(world * Matrix4x4::Translate(box->center), box->size));
    }
    for (MeshCollider* mc : go->GetComponents<MeshCollider>()) {
        if (!IsStaticSolid(mc) || !mc->sharedMesh()) continue;
        NavMeshBuildSource s;
        s.vertices = mc->sharedMesh()->vertices;
        s.indices = mc->sharedMesh()->triangles;
        s.transform = world;
        out.push_back(std::move(s));
    }
}

}  // namespace

void RegisterPhysicsNavGeometry() {
    constexpr const char* kName = "physics colliders";
    // The name is the key that stops a second call from adding the callback again and collecting
    // each collider twice.
    if (!NavMeshBuilder::HasGeometryProvider(kName)) NavMeshBuilder::AddGeometryProvider(kName, CollidersOf);
}

}  // namespace engine

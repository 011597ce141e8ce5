/*
 * Measures what lies on and below a transform. The two bounds queries share JointBounds, which
 * merges renderer boxes and reports whether it found one; GetBiggestMesh looks at mesh filters
 * instead and compares the meshes' own bounds, so object scale plays no part.
 */
#include "game/TorvaCarController/Scripts/TorvaCarGetBounds.h"

#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/math/Bounds.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"

namespace {

bool Counts(const engine::Renderer* r) {
    // Compares the exact dynamic type, so a class derived from either of these would still count.
    // The pointer must not be null.
    const auto& type = typeid(*r);
    return type != typeid(engine::TrailRenderer) && type != typeid(engine::ParticleSystem);
}

bool JointBounds(engine::Transform* obj, engine::Bounds& out) {
    if (!obj) return false;
    bool any = false;
    for (engine::Renderer* r : obj->GetComponentsInChildren<engine::Renderer>()) {
        if (!r->enabled() || !Counts(r)) continue;
        if (!any) {
            // The first box replaces the caller's default one, which would otherwise be merged in
            // and pull the result towards it. Without a match `out` stays untouched, so callers
            // must check the result.
            out = r->bounds();
            any = true;
        } else {
            out.Encapsulate(r->bounds());
        }
    }
    return any;
}

}  // namespace

engine::Vector3 TorvaCarGetBounds::GetBoundsCenter(engine::Transform* obj) {
    engine::Bounds b;
    if (!JointBounds(obj, b)) return engine::Vector3::zero();
    return b.center();
}

float TorvaCarGetBounds::MaxBoundsExtent(engine::Transform* obj) {
    engine::Bounds b;
    if (!JointBounds(obj, b)) return 0.0f;
    engine::Vector3 e = b.extents();
    // A box 2 by 1.5 by 4.5 in size gives 2.25.
    return std::max(e.x, std::max(e.y, e.z));
}

engine::MeshFilter* TorvaCarGetBounds::GetBiggestMesh(engine::Transform* obj) {
    if (!obj) return nullptr;
    engine::MeshFilter* best = nullptr;
    float bestSize = -1.0f;
    for (engine::MeshFilter* f : obj->GetComponentsInChildren<engine::MeshFilter>()) {
        auto mesh = f->sharedMesh;
        // A filter without a mesh counts as size 0, so it can be returned when nothing larger
        // exists.
        float size = mesh ? mesh->bounds().size().magnitude() : 0.0f;
        if (!best || size > bestSize) {
            best = f;
            bestSize = size;
        }
    }
    return best;
}

#pragma once
// One decal slot: its transform is the decal's box (see DecalMesh.h: x width, y projection
// depth along +y from the origin, z height), with an atlas cell and a vertex colour. The
// DecalRoot above it cuts the decal out of the affected meshes and draws it.
//
//   auto* p = go->AddComponent<engine::DecalProjector>();
//   p->transform()->set_rotation(engine::DecalProjector::RotationFrom(-hit.normal, cameraUp));
//   p->uvRectIndex = 3;
//   root->UpdateProjector(p);   // drawn last, over the decals added before it
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class DecalProjector : public Component {
    ENGINE_COMPONENT(DecalProjector)
public:
    int uvRectIndex = 0;
    Color vertexColor = Color::white();
    // Output triangles this decal may make; past it the rest is left out with one warning.
    int maxTriangles = 4000;
    // Re-cut in place (keeping the draw order) when moved, turned, scaled or recoloured.
    bool followTransform = true;
    ENGINE_FIELDS(uvRectIndex, vertexColor, maxTriangles, followTransform)

    // Objects whose meshes take this decal; empty means the root's targets.
    std::vector<Ref<GameObject>> affectedObjects;
    // Only the renderer on each listed object itself, not those of its children.
    bool onlyAffectedRenderers = false;

    // A rotation whose projection axis (local +y) is `direction` and whose local +z (the
    // decal's height) follows `up` laid onto the decal plane. Degenerate input (zero or
    // parallel vectors) falls back to a perpendicular up, never NaN.
    static Quaternion RotationFrom(Vector3 direction, Vector3 up);
};

}  // namespace engine

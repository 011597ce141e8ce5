/*
 * Turns a projector's pose and lens fields into a clip matrix, tests renderers against the
 * resulting frustum, and keeps the live list of enabled projectors in step with the component's
 * life cycle.
 */
#include "engine/render/Projector.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/GeometryUtility.h"
#include "engine/render/RenderLists.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace engine {

Matrix4x4 Projector::worldToProjectorClip() const {
    // The projection expects the view to look down -z, so z is flipped after the move to local
    // space: a point 5 ahead goes from z = 5 to -5.
    Matrix4x4 view = Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * transform()->worldToLocalMatrix();
    Matrix4x4 proj = orthographic
                         ? Matrix4x4::Ortho(-orthographicSize * aspectRatio, orthographicSize * aspectRatio,
                                            -orthographicSize, orthographicSize, nearClipPlane, farClipPlane)
                         : Matrix4x4::Perspective(fieldOfView, aspectRatio, nearClipPlane, farClipPlane);
    return proj * view;
}

bool Projector::Affects(const Renderer& r) const {
    if (!isActiveAndEnabled() || !r.isActiveAndEnabled()) return false;
    // One bit per layer: layer 3 is ignored when bit value 8 is set.
    if (ignoreLayers & (1 << r.gameObject()->layer())) return false;
    auto planes = GeometryUtility::CalculateFrustumPlanes(worldToProjectorClip());
    return GeometryUtility::TestPlanesAABB(planes, r.bounds());
}

const std::vector<Projector*>& Projector::All() {
    return LiveList<Projector>::items();
}
void Projector::OnEnable() {
    RenderSystem::EnsureRegistered();
    LiveList<Projector>::Add(this);
}
void Projector::OnDisable() {
    LiveList<Projector>::Remove(this);
}
// Removing twice does no harm, and this keeps a destroyed projector's pointer out of the list.
void Projector::OnDestroy() {
    LiveList<Projector>::Remove(this);
}

}  // namespace engine

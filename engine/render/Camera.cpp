/*
 * Turns a camera's settings into view and projection matrices and converts points between world,
 * viewport and screen space with them. Matrices and aspect are worked out afresh on each call from
 * the public fields and the transform, unless an override is set, so there is no cache to refresh
 * after a change. Screen conversions go through viewport space, and the pixel rectangle ties the
 * two together. Enabling and disabling keep the camera in a shared live list, which the static
 * look-ups read.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/GeometryUtility.h"
#include "engine/render/RenderLists.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace engine {
namespace {
Camera* currentCamera = nullptr;
}

// A set aspect wins; otherwise a 1920 by 1080 rectangle gives about 1.78. A rectangle of no height
// gives 1, which avoids a division by zero.
float Camera::aspect() const {
    if (aspectOverride_) return *aspectOverride_;
    Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

// The edges are clipped separately, so a rectangle hanging over the target's border shrinks
// instead of shifting. With x 0.5 and width 1 on a 1920 pixel target, the edges clip to 0.5 and 1,
// giving pixels 960 to 1920.
Rect Camera::pixelRect() const {
    float w = static_cast<float>(targetTexture ? targetTexture->width() : Screen::width());
    float h = static_cast<float>(targetTexture ? targetTexture->height() : Screen::height());
    // The normalised rectangle is clipped to the target.
    float x0 = std::clamp(rect.xMin(), 0.0f, 1.0f), x1 = std::clamp(rect.xMax(), 0.0f, 1.0f);
    float y0 = std::clamp(rect.yMin(), 0.0f, 1.0f), y1 = std::clamp(rect.yMax(), 0.0f, 1.0f);
    return Rect::MinMaxRect(x0 * w, y0 * h, x1 * w, y1 * h);
}

int Camera::pixelWidth() const {
    // Adding a half before the cast rounds to the nearest pixel, so 639.6 becomes 640 where a bare
    // cast would give 639.
    return static_cast<int>(pixelRect().width + 0.5f);
}
int Camera::pixelHeight() const {
    return static_cast<int>(pixelRect().height + 0.5f);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (viewOverride_) return *viewOverride_;
    // The transform's space is left-handed looking down +z; camera space looks down -z.
    return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * transform()->worldToLocalMatrix();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projectionOverride_) return *projectionOverride_;
    float a = aspect();
    if (orthographic) {
        // With a size of 5 and an aspect of 2 the view spans -10 to 10 across and -5 to 5 up.
        float h = orthographicSize, w = orthographicSize * a;
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

// Compares determinant signs of the matrices in use and of those built from the fields. With no
// override set they agree, so the answer is just invertCulling; a mirroring matrix together with
// invertCulling cancels out to false.
bool Camera::invertsWinding() const {
    // The camera's own projection and the transform's view keep the engine's winding; a
    // custom matrix with the opposite handedness flips it.
    const float a = aspect();
    Matrix4x4 own = orthographic
                        ? Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize,
                                           orthographicSize, nearClipPlane, farClipPlane)
                        : Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
    Matrix4x4 ownView = Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * transform()->worldToLocalMatrix();
    const bool mirrored = ((projectionMatrix() * worldToCameraMatrix()).determinant() < 0.0f) !=
                          ((own * ownView).determinant() < 0.0f);
    return mirrored != invertCulling;
}

// The depth comes from eye space, negated because the camera looks down -z, so a negative z means
// the point lies behind the camera. Callers must check it, since x and y alone do not tell.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector4 eye = worldToCameraMatrix() * Vector4(world, 1.0f);
    Vector4 clip = projectionMatrix() * eye;
    float w = clip.w != 0.0f ? clip.w : 1e-7f;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -eye.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f,
            s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    // Unproject the point's line of sight at the near and far planes, then walk along it to
    // the asked depth. Works for any projection, custom ones included.
    Matrix4x4 invP = projectionMatrix().inverse();
    float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    auto unproject = [&](float nz) {
        Vector4 e = invP * Vector4(nx, ny, nz, 1.0f);
        return Vector3(e.x, e.y, e.z) / (e.w != 0.0f ? e.w : 1e-7f);
    };
    Vector3 a = unproject(-1.0f), b = unproject(1.0f);
    float dz = b.z - a.z;
    // The step is found by eye-space depth. With planes at 0.3 and 1000 and a depth of 10, a.z is
    // -0.3 and dz is -999.7, so t is about 0.0097 and the point lands at z -10. It is not clamped,
    // so depths outside the planes extrapolate.
    float t = dz != 0.0f ? (-v.z - a.z) / dz : 0.0f;
    Vector3 eye = a + (b - a) * t;
    return cameraToWorldMatrix().MultiplyPoint3x4(eye);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

// The z passed in is ignored: both ends are taken at the clip plane distances.
Ray Camera::ViewportPointToRay(Vector3 v) const {
    Vector3 a = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
    Vector3 b = ViewportToWorldPoint({v.x, v.y, farClipPlane});
    return Ray(a, b - a);
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    return ViewportPointToRay(ScreenToViewportPoint(s));
}

bool Camera::SeesBounds(const Bounds& b) const {
    auto planes = GeometryUtility::CalculateFrustumPlanes(viewProjectionMatrix());
    return GeometryUtility::TestPlanesAABB(planes, b);
}

void Camera::Render() {
    RenderSystem::RenderCamera(*this);
}

// The event is created on first use, so other static objects can subscribe without depending on
// initialisation order.
Event<Camera*>& Camera::onPreRender() {
    static Event<Camera*> e;
    return e;
}
Event<Camera*>& Camera::onPostRender() {
    static Event<Camera*> e;
    return e;
}

Camera* Camera::main() {
    for (Camera* c : LiveList<Camera>::items())
        if (c->CompareTag("MainCamera") && c->isActiveAndEnabled()) return c;
    return nullptr;
}

Camera* Camera::current() {
    return currentCamera;
}
void Camera::set_currentInternal(Camera* c) {
    currentCamera = c;
}

// Returns its own vector, so a caller can enable or disable cameras while looping over it.
std::vector<Camera*> Camera::allCameras() {
    return LiveList<Camera>::items();
}
int Camera::allCamerasCount() {
    return static_cast<int>(LiveList<Camera>::items().size());
}

void Camera::OnEnable() {
    RenderSystem::EnsureRegistered();
    LiveList<Camera>::Add(this);
}
void Camera::OnDisable() {
    LiveList<Camera>::Remove(this);
}
void Camera::OnDestroy() {
    LiveList<Camera>::Remove(this);
    // Without this, current() would keep pointing at a destroyed camera if it went away while
    // being rendered.
    if (currentCamera == this) currentCamera = nullptr;
}

}  // namespace engine

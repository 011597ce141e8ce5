#pragma once
// A view of the world: perspective or orthographic, with a viewport rectangle, depth order,
// clear mode, culling mask and an optional render texture. Conversions between world, screen
// (pixels, origin bottom-left) and viewport (0..1) points work headless too.
//
//   engine::Camera* cam = engine::Camera::main();          // first enabled camera tagged "MainCamera"
//   engine::Vector3 s = cam->WorldToScreenPoint(p);        // s.z = depth in front of the camera
//   engine::Ray r = cam->ScreenPointToRay(engine::Input::mousePosition());
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/MathJson.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/render/RenderTexture.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
public:
    ENGINE_COMPONENT(Camera)

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;      // half the view's height in world units
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};  // normalised viewport
    float depth = 0.0f;                 // lower renders first
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    int cullingMask = -1;
    std::shared_ptr<RenderTexture> targetTexture;
    ENGINE_FIELDS(fieldOfView, nearClipPlane, farClipPlane, orthographic, orthographicSize, rect, depth,
                  clearFlags, backgroundColor, cullingMask, targetTexture)

    // Width over height of the pixel rectangle unless set.
    float aspect() const;
    void set_aspect(float a) { aspectOverride_ = a; }
    void ResetAspect() { aspectOverride_.reset(); }

    // The viewport in pixels of the target (the screen or the render texture).
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // World to camera space (camera looks down -z there), from the transform unless set.
    Matrix4x4 worldToCameraMatrix() const;
    void set_worldToCameraMatrix(const Matrix4x4& m) { viewOverride_ = m; }
    void ResetWorldToCameraMatrix() { viewOverride_.reset(); }
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
    Matrix4x4 projectionMatrix() const;
    void set_projectionMatrix(const Matrix4x4& m) { projectionOverride_ = m; }
    void ResetProjectionMatrix() { projectionOverride_.reset(); }
    Matrix4x4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // Whether this camera's triangles reach the screen with their winding reversed: its
    // projection (or view) mirrors the picture, as a rear-view mirror's does, or
    // `invertCulling` asks for it. The renderer then culls the other side.
    bool invertCulling = false;
    bool invertsWinding() const;

    // z of a screen/viewport point is the distance in front of the camera along its view axis.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // A ray from the near plane through the point.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    // Whether the world box lies at least partly in this camera's view.
    bool SeesBounds(const Bounds& b) const;
    bool SeesLayer(int layer) const { return (cullingMask & (1 << layer)) != 0; }

    // Renders this camera now (drawn only with a context).
    void Render();

    // This camera's own hooks around its rendering.
    Event<> preRender;
    Event<> postRender;
    // Every camera's hooks (the camera that renders is passed).
    static Event<Camera*>& onPreRender();
    static Event<Camera*>& onPostRender();

    // The first enabled camera tagged "MainCamera" (null when none).
    static Camera* main();
    // The camera rendering now (null outside rendering).
    static Camera* current();
    static std::vector<Camera*> allCameras();
    static int allCamerasCount();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal: set while the renderer walks this camera.
    static void set_currentInternal(Camera* c);

private:
    std::optional<float> aspectOverride_;
    std::optional<Matrix4x4> viewOverride_;
    std::optional<Matrix4x4> projectionOverride_;
};

}  // namespace engine

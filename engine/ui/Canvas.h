#pragma once
// The root of a UI tree. A screen canvas covers the screen (its rectangle is the screen size
// divided by the scale factor, so one canvas unit is scaleFactor pixels); a world-space canvas
// is a rectangle placed in the world: its widgets are drawn in the scene as depth-tested quads
// (number plates, writing on glass, labels over cars), and it maps to the screen through
// `worldToScreen`, else its `worldCamera`, else the main camera.
//
// A screen canvas with a `targetTexture` draws into that texture instead of the screen (its size
// is the texture's), for a material to show.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"

namespace engine {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;          // higher draws on top and is hit first
    float planeDistance = 100.0f;  // screen-with-camera canvases
    bool overrideSorting = false;  // a nested canvas that sorts on its own
    ENGINE_FIELDS(renderMode, sortingOrder, planeDistance, overrideSorting)

    Ref<Camera> worldCamera;
    std::shared_ptr<RenderTexture> targetTexture;

    // Pixels per canvas unit (set by a CanvasScaler; 1 without one).
    float scaleFactor() const { return scaleFactor_; }
    void set_scaleFactor(float s);
    // World-space canvases: projects a world point to screen pixels (a camera's
    // WorldToScreenPoint). Without one, world x and y are taken as pixels.
    std::function<Vector2(Vector3)> worldToScreen;

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    RectTransform* rectTransform() const;
    Vector2 WorldToScreen(Vector3 world) const;
    // For screen canvases that follow points in the world (name tags): where `world` seen
    // by `camera` (the main camera when null) lies in this canvas's own units, measured from
    // its centre. False when the point is behind the camera or there is no camera.
    bool WorldPointToCanvas(Vector3 world, Vector2& canvasPoint, const Camera* camera = nullptr) const;
    // The camera a world-space canvas is seen through (worldCamera, else the main one).
    Camera* viewCamera() const;
    // Screen pixels to a point in this canvas's plane (world space); false when off-plane.
    bool ScreenToWorld(Vector2 screen, Vector3& world) const;
    // Root canvases enabled now, in drawing order (lowest sorting order first).
    static std::vector<Canvas*> RootCanvases();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float scaleFactor_ = 1.0f;
};

}  // namespace engine

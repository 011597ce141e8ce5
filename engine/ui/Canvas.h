#pragma once
// The root of a UI tree. A screen canvas covers the screen (its rectangle is the screen size
// divided by the scale factor, so one canvas unit is scaleFactor pixels); a world-space canvas
// is a rectangle placed in the world and projected to the screen by `worldToScreen`.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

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

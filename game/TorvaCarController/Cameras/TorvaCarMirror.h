#pragma once
// A rear-view mirror: a camera inside the car drawn with left and right swapped. It draws only
// while the car is the local player's and under control. The swapped projection turns the
// triangles' winding round; the renderer sees that (Camera::invertsWinding) and culls the
// other side for this camera, so the mirror shows the outsides of things.
#include "engine/core/Component.h"
#include "engine/render/Camera.h"

class TorvaCarControllerV;

class TorvaCarMirror : public engine::Component {
    ENGINE_COMPONENT(TorvaCarMirror)
public:
    engine::Ref<engine::Camera> cam;
    engine::Ref<TorvaCarControllerV> carController;

    // Finds the camera and the car and flips the camera's projection horizontally.
    void InvertCamera();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

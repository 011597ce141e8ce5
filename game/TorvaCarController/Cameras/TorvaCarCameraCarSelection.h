#pragma once
// The showroom camera: circles a car (or turntable) on its own and can be dragged; it turns on
// its own again 1 s after the last drag.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {
struct PointerEventData;
}

class TorvaCarCameraCarSelection : public engine::Component {
    ENGINE_COMPONENT(TorvaCarCameraCarSelection)
public:
    engine::Ref<engine::Transform> target;
    float distance = 10.0f;
    float xSpeed = 250.0f;
    float ySpeed = 120.0f;
    float yMinLimit = -20.0f;
    float yMaxLimit = 80.0f;
    float x = 0.0f;
    float y = 0.0f;
    bool selfTurn = true;
    float selfTurnTime = 0.0f;
    ENGINE_FIELDS(target, distance, xSpeed, ySpeed, yMinLimit, yMaxLimit, selfTurn)

    // Drag on the showroom's UI area (delta in pixels).
    void OnDrag(const engine::PointerEventData& pointerData);
    // One turn of 360 added below -360 or taken off above 360, then clamped.
    static float ClampAngle(float angle, float min, float max);
    // An angle in (-180, 180].
    static float WrapAngle(float angle);

    void Start() override;
    void LateUpdate() override;

private:
    void Place();
};

/*
 * Orbits a camera around a target from two accumulated angles in degrees, yaw in x and pitch in y.
 * Start seeds them from the scene rotation, LateUpdate and OnDrag change them, and Place turns
 * them into a pose.
 */
#include "game/TorvaCarController/Cameras/TorvaCarCameraCarSelection.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/PointerEventData.h"

float TorvaCarCameraCarSelection::ClampAngle(float angle, float min, float max) {
    // Only one turn is corrected, so -370 becomes -10 before the clamp.
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return engine::Mathf::Clamp(angle, min, max);
}

float TorvaCarCameraCarSelection::WrapAngle(float angle) {
    float a = std::fmod(angle, 360.0f);
    if (a <= -180.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    return a;
}

void TorvaCarCameraCarSelection::Start() {
    // Euler angles read in [0, 360): a start pitch of -10 must stay -10, not clamp from 350.
    const engine::Vector3 e = transform()->eulerAngles();
    x = WrapAngle(e.y);
    y = WrapAngle(e.x);
}

void TorvaCarCameraCarSelection::Place() {
    const engine::Quaternion r = engine::Quaternion::Euler(y, x, 0.0f);
    // The offset runs backwards along the view direction, which keeps the target centred at any
    // angle.
    transform()->SetPositionAndRotation(r * engine::Vector3(0.0f, 0.0f, -distance) + target->position(), r);
}

void TorvaCarCameraCarSelection::LateUpdate() {
    if (!target) return;
    const float dt = engine::Time::deltaTime();
    if (selfTurn) x += xSpeed * 0.5f * dt;
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    Place();
    if (selfTurnTime <= 1.0f) {
        selfTurnTime += dt;
        if (selfTurnTime >= 1.0f) selfTurn = true;
    }
}

void TorvaCarCameraCarSelection::OnDrag(const engine::PointerEventData& pointerData) {
    // Pixels are not scaled by frame time: 10 pixels at xSpeed 250 turn the camera 50 degrees.
    x += pointerData.delta.x * xSpeed * 0.02f;
    y -= pointerData.delta.y * ySpeed * 0.02f;
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    if (target) Place();
    selfTurn = false;
    selfTurnTime = 0.0f;
}

#pragma once
// The roadside camera of the driving camera's FIXED mode: it stands ahead of the car near its
// path, turns to follow it, shifts a little with the car's speed, and jumps to a new spot when
// the car gets too far or the view is blocked. One per scene, created on first use.
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaSingleton.h"

class TorvaCarFixedCamera : public TorvaSingleton<TorvaCarFixedCamera> {
    ENGINE_COMPONENT(TorvaCarFixedCamera)
public:
    engine::Vector3 targetPosition;
    float maxDistance = 50.0f;
    float distance = 0.0f;
    float minimumFOV = 20.0f;
    float maximumFOV = 60.0f;
    // Set by the driving camera's reset for FIXED, cleared by every other reset.
    bool canTrackNow = false;
    ENGINE_FIELDS(maxDistance, minimumFOV, maximumFOV)

    // Picks a new spot ahead of the car (within 15 degrees of its heading, up to maxDistance).
    void ChangePosition();

    void LateUpdate() override;
};

#pragma once
// Drift scoring of the gameplay scene. The player's own car tells it every frame whether it
// drifts (StartDrfit / StopDrift) and writes isDriftingTemp and speed; a drift is over once
// the car has reported no drift for driftTime seconds in a row.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"

class DriftManager : public engine::Component {
    ENGINE_COMPONENT(DriftManager)
public:
    // A drift is in progress (stays set until the car has not drifted for driftTime).
    bool isDrifting = false;
    bool isRunningDrift = false;
    // The car drifts in this very frame; written by the car every frame.
    bool isDriftingTemp = false;
    // The car's speed, km/h; written by the car every frame.
    float speed = 0.0f;
    // Seconds without drifting after which a drift is over.
    float driftTime = 1.0f;
    ENGINE_FIELDS(driftTime)

    // A drifting frame: cancels any pending end of drift.
    void StartDrfit();
    // A frame without drift: starts the end-of-drift wait "stopDriftNow".
    void StopDrift();

private:
    engine::Coroutine StopDriftNow();
};

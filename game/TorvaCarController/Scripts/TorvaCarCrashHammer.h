#pragma once
// A crash machine that swings: a push along `torque` scaled by length x sin(time x speed).
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarCrashMachine.h"

class TorvaCarCrashHammer : public TorvaCarCrashMachine {
    ENGINE_COMPONENT(TorvaCarCrashHammer)
public:
    engine::Vector3 torque;  // direction and size of the push (an acceleration, own frame)
    float length = 1.0f;     // amplitude factor
    float speed = 1.0f;      // angular frequency, radians per second
    ENGINE_FIELDS_WITH_BASE(TorvaCarCrashMachine, torque, length, speed)

    void FixedUpdate() override;

protected:
    const char* logTag() const override { return "TorvaCarCrashHammer"; }
};

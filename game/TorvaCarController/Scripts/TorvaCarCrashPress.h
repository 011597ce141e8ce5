#pragma once
// A crash machine that moves up and down: a push along its own up axis scaled by
// length x sin(time x speed).
#include "game/TorvaCarController/Scripts/TorvaCarCrashMachine.h"

class TorvaCarCrashPress : public TorvaCarCrashMachine {
    ENGINE_COMPONENT(TorvaCarCrashPress)
public:
    float length = 1.0f;
    float speed = 1.0f;
    ENGINE_FIELDS_WITH_BASE(TorvaCarCrashMachine, length, speed)

    void FixedUpdate() override;

protected:
    const char* logTag() const override { return "TorvaCarCrashPress"; }
};

#pragma once
// A crash machine that spins: a constant turn about `direction` (own frame) of size `force`.
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarCrashMachine.h"

class TorvaCarCrashShredder : public TorvaCarCrashMachine {
    ENGINE_COMPONENT(TorvaCarCrashShredder)
public:
    engine::Vector3 direction;
    float force = 1.0f;
    ENGINE_FIELDS_WITH_BASE(TorvaCarCrashMachine, direction, force)

    void FixedUpdate() override;

protected:
    const char* logTag() const override { return "TorvaCarCrashShredder"; }
};

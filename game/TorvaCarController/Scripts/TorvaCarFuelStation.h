#pragma once
// A trigger zone that fills the tank of the car inside it at `refillSpeed` units a second.
//
// The first car reported inside becomes the target and keeps it until its last collider has
// left. Fuel is added once per physics step for the target (however many of its colliders are
// inside, and never for other cars' reports) and never beyond the tank's capacity.
#include <set>

#include "engine/core/Component.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

namespace engine {
class Collider;
}

class TorvaCarFuelStation : public engine::Component {
    ENGINE_COMPONENT(TorvaCarFuelStation)
public:
    float refillSpeed = 1.0f;  // fuel units per second
    engine::Ref<TorvaCarControllerV> targetVehicle;
    ENGINE_FIELDS(refillSpeed)

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

private:
    void Target(engine::Collider* other, TorvaCarControllerV* car);
    // The target's colliders inside the zone (instance ids).
    std::set<int> inside_;
    float lastFixedTime_ = -1.0f;
};

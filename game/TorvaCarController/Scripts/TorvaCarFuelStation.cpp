/*
 * Refuels one car at a time. Enter and stay reports both go through Target, which claims a free
 * station and records the car's colliders; exit reports remove them and free the station when none
 * is left.
 */
#include "game/TorvaCarController/Scripts/TorvaCarFuelStation.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"

namespace {

TorvaCarControllerV* CarOf(engine::Collider* c) {
    return c ? c->GetComponentInParent<TorvaCarControllerV>() : nullptr;
}

}  // namespace

void TorvaCarFuelStation::Target(engine::Collider* other, TorvaCarControllerV* car) {
    if (!targetVehicle) {
        // The target may have gone without exit reports, so ids left from it must not hold the
        // station for the next car.
        inside_.clear();
        targetVehicle = car;
    }
    if (car && car == targetVehicle.get()) inside_.insert(other->GetInstanceID());
}

void TorvaCarFuelStation::OnTriggerEnter(engine::Collider* other) {
    if (TorvaCarControllerV* car = CarOf(other)) Target(other, car);
}

void TorvaCarFuelStation::OnTriggerStay(engine::Collider* other) {
    TorvaCarControllerV* car = CarOf(other);
    if (!car) return;
    // Claiming on stay as well lets a car already waiting inside take over once the first has
    // left.
    Target(other, car);
    TorvaCarControllerV* target = targetVehicle.get();
    if (car != target) return;
    // One refill per physics step, whichever of the car's colliders reports first.
    float step = engine::Time::fixedTime();
    // Reports within one step carry the same time, so exact comparison works. At speed 1 and a
    // 0.02 s step, each step adds 0.02.
    if (step == lastFixedTime_) return;
    lastFixedTime_ = step;
    float capacity = target->fuelTankCapacity;
    if (target->fuelTank >= capacity) return;
    target->fuelTank =
        engine::Mathf::Min(capacity, target->fuelTank + refillSpeed * engine::Time::fixedDeltaTime());
}

void TorvaCarFuelStation::OnTriggerExit(engine::Collider* other) {
    TorvaCarControllerV* car = CarOf(other);
    if (!car || car != targetVehicle.get()) return;
    inside_.erase(other->GetInstanceID());
    if (inside_.empty()) targetVehicle.reset();
}

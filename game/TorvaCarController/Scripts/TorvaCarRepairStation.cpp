/*
 * Repairs a car when one of its colliders enters the trigger and again when one leaves.
 */
#include "game/TorvaCarController/Scripts/TorvaCarRepairStation.h"

#include "engine/physics/Collider.h"

void TorvaCarRepairStation::OnTriggerEnter(engine::Collider* other) {
    TorvaCarControllerV* car = other ? other->GetComponentInParent<TorvaCarControllerV>() : nullptr;
    if (!car) return;  // only cars' colliders start a repair
    // The target is kept until a car's collider leaves, so further colliders of the same car reuse
    // it.
    if (!targetVehicle) targetVehicle = car;
    if (TorvaCarControllerV* target = targetVehicle.get()) target->Repair();
}

void TorvaCarRepairStation::OnTriggerExit(engine::Collider* other) {
    TorvaCarControllerV* car = other ? other->GetComponentInParent<TorvaCarControllerV>() : nullptr;
    if (!car) return;
    car->Repair();
    targetVehicle.reset();
}

/*
 * Finds the DriftManager once in Start and, on each contact, compares the parent car with
 * LocalPlayerCar before reporting a crash; without a manager, contacts do nothing.
 */
#include "game/Game-Files/Scripts/DriftManager/DriftCollision.h"

#include "engine/core/GameObject.h"
#include "game/VehicleController/CarController.h"

void DriftCollision::Start() {
    manager = engine::FindObjectOfType<DriftManager>();
}

void DriftCollision::OnCollisionEnter(const engine::Collision&) {
    DriftManager* m = manager.get();
    if (!m) return;
    auto* car = GetComponentInParent<XQ::VehicleController::CarController>();
    if (!car || car != XQ::VehicleController::CarController::LocalPlayerCar.get()) return;
    m->OnCarCollisionEnter();
}

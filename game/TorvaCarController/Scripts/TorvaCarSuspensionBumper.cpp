/*
 * Start ties each SuspensionWheel to one of the car's wheel colliders and notes its suspension
 * distance, after which Move can step that collider toward a requested distance.
 */
#include "game/TorvaCarController/Scripts/TorvaCarSuspensionBumper.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

void TorvaCarSuspensionBumper::SuspensionWheel::Init(engine::WheelCollider* wc) {
    wheelCollider = wc;
    // A null collider leaves the 0.2 default in place, and Move then does nothing.
    if (wc) defaultSuspensionDistance = wc->suspensionDistance;
}

void TorvaCarSuspensionBumper::SuspensionWheel::Move(float distance) {
    engine::WheelCollider* wc = wheelCollider.get();
    if (!wc) return;
    // A 0.02 s frame allows a step of up to 1, so going from 0.2 to 0.5 finishes in one call.
    wc->suspensionDistance =
        engine::Mathf::MoveTowards(wc->suspensionDistance, distance, engine::Time::deltaTime() * 50.0f);
}

void TorvaCarSuspensionBumper::Start() {
    carController = GetComponent<TorvaCarControllerV>();
    TorvaCarControllerV* car = carController.get();
    if (!car) return;
    auto collider = [](const engine::Ref<TorvaCarControllerWheelCollider>& w) -> engine::WheelCollider* {
        return w ? w->wheelCollider() : nullptr;
    };
    frontLeftWheel.Init(collider(car->FrontLeftWheelCollider));
    frontRightWheel.Init(collider(car->FrontRightWheelCollider));
    rearLeftWheel.Init(collider(car->RearLeftWheelCollider));
    rearRightWheel.Init(collider(car->RearRightWheelCollider));
}

void TorvaCarSuspensionBumper::Update() {
    // Only keeps track of whether its car still exists.
    if (!carController) return;
}

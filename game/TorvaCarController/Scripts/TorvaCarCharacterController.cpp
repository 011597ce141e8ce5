/*
 * Turns the car's state into animation values once a frame. Start looks up the sources; Update
 * smooths or decays the values and only then writes them out, so they stay current even without an
 * animator. Collisions only raise the impact value, which Update wears down again.
 */
#include "game/TorvaCarController/Scripts/TorvaCarCharacterController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collision.h"

void TorvaCarCharacterController::Start() {
    if (!animator) animator = GetComponentInChildren<engine::Animator>();
    carController = GetComponent<TorvaCarControllerV>();
    carRigid = GetComponent<engine::Rigidbody>();
}

void TorvaCarCharacterController::Update() {
    float dt = engine::Time::deltaTime();
    // Closes a share of the remaining gap: at 60 frames a second about 8 percent per frame.
    if (TorvaCarControllerV* car = carController.get())
        steerInput = engine::Mathf::Lerp(steerInput, car->steerInput, dt * 5.0f);
    if (engine::Rigidbody* body = carRigid.get())
        directionInput = transform()->InverseTransformDirection(body->velocity()).z;
    // Falls by 5 a second, so a hit is gone after 0.2 s; a new hard hit sets it back to 1 instead
    // of adding up.
    impactInput = engine::Mathf::Clamp01(impactInput - dt * 5.0f);
    // Two thresholds stop flicker. Between -2 and -1 the last answer stands: -1.5 m/s still counts
    // as reversing after -3, but not when the car has only just started to roll back.
    if (directionInput <= -2.0f)
        reversing = true;
    else if (directionInput > -1.0f)
        reversing = false;
    TorvaCarControllerV* car = carController.get();
    if (car && car->changingGear)
        gearInput = 1.0f;
    else
        gearInput = engine::Mathf::Clamp01(gearInput - dt * 5.0f);

    // Without a state machine there is nothing to show; unset names are skipped.
    engine::Animator* anim = animator.get();
    if (!anim) return;
    if (!driverReversingParameter.empty()) anim->SetBool(driverReversingParameter, reversing);
    if (!driverDangerParameter.empty()) anim->SetBool(driverDangerParameter, impactInput > 0.5f);
    if (!driverShiftingGearParameter.empty()) anim->SetBool(driverShiftingGearParameter, gearInput > 0.5f);
    if (!driverSteeringParameter.empty()) anim->SetFloat(driverSteeringParameter, steerInput);
}

void TorvaCarCharacterController::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.relativeVelocity.magnitude() >= 2.5f) impactInput = 1.0f;
}

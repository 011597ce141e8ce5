/*
 * Runs a jointed part through locked, loose and fallen states, driven by its strength. Start
 * records the joint's settings before anything locks it; CheckJoint applies them to let the part
 * swing, and OnRepair uses them to build a new joint. Once `broken` is set, collisions and the
 * per-frame torque are ignored until a repair clears it.
 */
#include "game/TorvaCarController/Scripts/TorvaCarDetachablePart.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

void TorvaCarDetachablePart::Start() {
    joint = GetComponent<engine::ConfigurableJoint>();
    rigid = GetComponent<engine::Rigidbody>();
    // The strength set on the part before it starts counts as full strength, which OnRepair
    // restores.
    orgStrength = strength;
    if (!partCollider) partCollider = GetComponentInChildren<engine::Collider>(true);
    if (rigid) rigid->interpolation = engine::RigidbodyInterpolation::Interpolate;
    if (!joint) {
        engine::Log::Warning("Configurable Joint not found for " + gameObject()->name() + "!");
        set_enabled(false);
        return;
    }
    joint->connectedMassScale = dontAffectVehiclePhysics ? 0.0f : 1.0f;
    if (COM && rigid) rigid->set_centerOfMass(transform()->InverseTransformPoint(COM->position()));
    // Must come before LockJoint: the snapshot has to hold the free motions, or CheckJoint would
    // later "free" the part into a locked state.
    GetJointProperties();
    if (lockAtStart) StartCoroutine(LockJoint());
}

void TorvaCarDetachablePart::GetJointProperties() {
    TorvaCarJoint snapshot;
    snapshot.GetProperties(joint.get());
    jointProperties = snapshot;
}

engine::Coroutine TorvaCarDetachablePart::LockJoint() {
    co_await engine::WaitForFixedUpdate{};
    TorvaCarJoint::LockPart(joint.get());
}

engine::Coroutine TorvaCarDetachablePart::DisablePart(float delay) {
    co_await engine::WaitForSeconds{delay};
    gameObject()->SetActive(false);
}

void TorvaCarDetachablePart::Update() {
    if (broken || !rigid) return;
    if (addTorqueAfterLoose != engine::Vector3::zero() && strength <= static_cast<float>(loosePoint)) {
        // The torque grows with speed along the part's own z axis and changes sign in reverse, so
        // a loose part at rest gets none.
        float forwardSpeed = transform()->InverseTransformDirection(rigid->velocity()).z;
        rigid->AddRelativeTorque(addTorqueAfterLoose * forwardSpeed, engine::ForceMode::Force);
    }
}

// From 100, an impulse of 13 leaves 35, which meets the default loosePoint; 20 leaves 0, which
// meets the default detachPoint. The floor at 0 keeps strength from going negative.
void TorvaCarDetachablePart::OnCollision(float impulse) {
    if (broken) return;
    strength = std::max(0.0f, strength - 5.0f * impulse);
    CheckJoint();
}

void TorvaCarDetachablePart::CheckJoint() {
    if (broken) return;
    // Tested before loosePoint because a strength low enough to detach is normally low enough to
    // loosen too. An unbreakable part skips this and stays loose even at 0.
    if (isBreakable && strength <= static_cast<float>(detachPoint)) {
        if (!joint) return;  // already off its joint: nothing left to do
        broken = true;
        engine::Object::Destroy(joint.get());
        // The empty reference is how OnRepair knows it must build a new joint.
        joint = nullptr;
        transform()->SetParent(nullptr, true);
        StartCoroutine(kDisableRoutine, DisablePart(deactiveAfterSeconds));
        return;
    }
    if (strength <= static_cast<float>(loosePoint) && joint && jointProperties)
        jointProperties->ApplyMotions(joint.get());
}

void TorvaCarDetachablePart::OnRepair() {
    // A part repaired before it vanished must not vanish afterwards.
    StopCoroutine(kDisableRoutine);
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    // This branch leaves `broken` and the strength as they were, so the part still ignores
    // collisions until the next call finds the joint and takes the path below.
    if (!joint) {
        if (!jointProperties) return;  // never had a joint: showing it again is all
        joint = gameObject()->AddComponent<engine::ConfigurableJoint>();
        jointProperties->SetProperties(joint.get());
        joint->connectedMassScale = dontAffectVehiclePhysics ? 0.0f : 1.0f;
        return;
    }
    broken = false;
    strength = orgStrength;
    TorvaCarJoint::LockPart(joint.get());
}

// Fills in just what is missing: an existing COM, joint or collider is kept, while the joint is
// connected anew to the body of the car found above it.
void TorvaCarDetachablePart::Reset() {
    if (!COM) {
        engine::GameObject* com = engine::GameObject::Create("COM");
        com->transform()->SetParent(transform(), false);
        com->transform()->set_localPosition(engine::Vector3::zero());
        com->transform()->set_localRotation(engine::Quaternion::identity());
        COM = com->transform();
    }
    auto* j = GetComponent<engine::ConfigurableJoint>();
    if (!j) j = gameObject()->AddComponent<engine::ConfigurableJoint>();
    if (auto* car = GetComponentInParent<TorvaCarControllerV>(true)) j->connectedBody = car->rigid();
    if (!partCollider) partCollider = GetComponentInChildren<engine::Collider>(true);
}

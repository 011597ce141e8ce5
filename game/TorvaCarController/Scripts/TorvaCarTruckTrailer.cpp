/*
 * Hitches a trailer to a car and lets it go by changing the trailer's joint at run time. Start
 * records the joint's motion modes and then either attaches to the car already connected or frees
 * the joint. AttachTrailer puts the recorded modes back, and DetachTrailer frees them again. Both
 * restart the shared cooldown that Update counts down, and both ask the camera hook for a new
 * framing. FixedUpdate chooses between rolling and braked wheels from the joint's present state,
 * while Update moves the wheel models.
 */
#include "game/TorvaCarController/Scripts/TorvaCarTruckTrailer.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerLight.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

using Motion = engine::ConfigurableJointMotion;

namespace {

// One hook shared by every trailer. As a function-local static it is built on first use, so it can
// be installed early, whatever the order in which other static objects are built.
TorvaCarTruckTrailer::CameraFocus& FocusHook() {
    static TorvaCarTruckTrailer::CameraFocus hook;
    return hook;
}

}  // namespace

// Replaces the earlier hook. Passing an empty function turns refocusing off, since Refocus tests
// for that.
void TorvaCarTruckTrailer::SetCameraFocus(CameraFocus focus) {
    FocusHook() = std::move(focus);
}
const TorvaCarTruckTrailer::CameraFocus& TorvaCarTruckTrailer::cameraFocus() {
    return FocusHook();
}

// ---- records -------------------------------------------------------------------------------------

void TorvaCarTruckTrailer::JointRestrictions::Get(const engine::ConfigurableJoint* j) {
    // A null joint leaves the record as it was.
    if (!j) return;
    motionX = static_cast<int32_t>(j->xMotion);
    motionY = static_cast<int32_t>(j->yMotion);
    motionZ = static_cast<int32_t>(j->zMotion);
    angularMotionX = static_cast<int32_t>(j->angularXMotion);
    angularMotionY = static_cast<int32_t>(j->angularYMotion);
    angularMotionZ = static_cast<int32_t>(j->angularZMotion);
}

namespace {
// Keeps a stored number from becoming an invalid enum value: 2 gives Free, while 3 or -1 falls
// back to Locked.
Motion ToMotion(int32_t v) {
    return v >= 0 && v <= 2 ? static_cast<Motion>(v) : Motion::Locked;
}
}  // namespace

void TorvaCarTruckTrailer::JointRestrictions::Set(engine::ConfigurableJoint* j) const {
    if (!j) return;
    j->xMotion = ToMotion(motionX);
    j->yMotion = ToMotion(motionY);
    j->zMotion = ToMotion(motionZ);
    j->angularXMotion = ToMotion(angularMotionX);
    j->angularYMotion = ToMotion(angularMotionY);
    j->angularZMotion = ToMotion(angularMotionZ);
}

void TorvaCarTruckTrailer::JointRestrictions::Reset(engine::ConfigurableJoint* j) {
    if (!j) return;
    j->xMotion = Motion::Free;
    j->yMotion = Motion::Free;
    j->zMotion = Motion::Free;
    j->angularXMotion = Motion::Free;
    j->angularYMotion = Motion::Free;
    j->angularZMotion = Motion::Free;
}

// The reference is tested in both setters, so a wheel entry without a collider is passed over and
// FixedUpdate needs no check of its own.
void TorvaCarTruckTrailer::TrailerWheel::Torque(float torque) {
    if (wheelCollider) wheelCollider->motorTorque = torque;
}
void TorvaCarTruckTrailer::TrailerWheel::Brake(float torque) {
    if (wheelCollider) wheelCollider->brakeTorque = torque;
}

// ---- life ----------------------------------------------------------------------------------------

void TorvaCarTruckTrailer::Start() {
    rigid = GetComponent<engine::Rigidbody>();
    joint = GetComponentInParent<engine::ConfigurableJoint>(true);
    // Must come before the Reset at the end of Start. Read after it, the record would hold six
    // Free modes and a later attach would no longer restrain the trailer.
    jointRestrictions.Get(joint.get());
    if (rigid) rigid->interpolation = engine::RigidbodyInterpolation::Interpolate;
    if (!joint) {
        engine::Log::Warning("[TorvaCarTruckTrailer] " + gameObject()->name() +
                             " has no configurable joint; it cannot be attached.");
        carController = nullptr;
        return;
    }
    joint->configuredInWorldSpace = true;
    // A trailer set up as already joined goes through the normal attach path, so its lamps, legs
    // and the car's back reference are set too. The cooldown is still 0 at this point and does not
    // block it.
    if (engine::Rigidbody* body = joint->connectedBody.get()) {
        if (auto* car = body->GetComponent<TorvaCarControllerV>()) {
            AttachTrailer(car);
            return;
        }
        // Joined to something that is not a car: it stands loose instead.
        engine::Log::Warning("[TorvaCarTruckTrailer] " + gameObject()->name() +
                             " starts joined to a body without a car; released.");
    }
    carController = nullptr;
    // With no body connected the joint would hold the trailer to a fixed place in the world, so
    // the motions are freed as well.
    joint->connectedBody = nullptr;
    JointRestrictions::Reset(joint.get());
}

// Can be refused without a result: during the cooldown, with a null car or without a joint,
// nothing changes. After a detach this stops a new touch of the attach points from hitching the
// trailer again at once.
void TorvaCarTruckTrailer::AttachTrailer(TorvaCarControllerV* vehicle) {
    if (timer > 0.0f) return;
    if (!vehicle || !joint) return;
    // Hitched to another car: the previous one must not keep (and later release) this trailer.
    if (TorvaCarControllerV* previous = carController.get();
        previous && previous != vehicle && previous->attachedTrailer.get() == this)
        previous->attachedTrailer = nullptr;
    carController = vehicle;
    // The list is rebuilt at each attach, so lamps added or removed since the last one are taken
    // into account.
    lights.clear();
    for (TorvaCarControllerLight* l : GetComponentsInChildren<TorvaCarControllerLight>(false))
        lights.push_back(l);
    timer = 1.0f;
    joint->connectedBody = vehicle->rigid();
    jointRestrictions.Set(joint.get());
    if (legs) legs->SetActive(false);
    for (const auto& l : lights) {
        if (!l) continue;
        // The car is assigned before Init runs, so Init can already reach it through the lamp.
        l->carController = vehicle;
        l->Init();
    }
    vehicle->attachedTrailer = this;
    // Forces and joints do not move a kinematic body, so it has to be dynamic to be towed.
    if (rigid) rigid->isKinematic = false;
    Refocus(transform(), vehicle->transform());
}

// Unlike attaching, this does not test the cooldown, so a release goes through at any time. It
// also works without a car or joint, leaving the legs down and the camera asked to frame the car
// alone.
void TorvaCarTruckTrailer::DetachTrailer() {
    // The car's reference is cleared only if it still names this trailer, so another trailer
    // hitched since then is not dropped.
    if (TorvaCarControllerV* car = carController.get(); car && car->attachedTrailer.get() == this)
        car->attachedTrailer = nullptr;
    // Has to run before the list is cleared, because it walks that list to find the lamps.
    UnbindLights();
    carController = nullptr;
    lights.clear();
    timer = 1.0f;
    if (joint) {
        joint->connectedBody = nullptr;
        JointRestrictions::Reset(joint.get());
    }
    if (legs) legs->SetActive(true);
    Refocus(nullptr, nullptr);
}

// A loose trailer's lamps show nothing: they no longer follow the car that left.
void TorvaCarTruckTrailer::UnbindLights() {
    for (const auto& l : lights) {
        if (!l) continue;
        // The intensity is zeroed as well as the car dropped, so a lamp that was lit at the moment
        // of release does not stay lit.
        l->carController = nullptr;
        if (l->_light) l->_light->intensity = 0.0f;
    }
}

// The routine runs as a coroutine of this trailer. An invalid one is dropped and not started.
void TorvaCarTruckTrailer::Refocus(engine::Transform* trailer, engine::Transform* car) {
    const CameraFocus& focus = cameraFocus();
    if (!focus) return;
    engine::Coroutine routine = focus(trailer, car);
    if (routine.valid()) StartCoroutine(std::move(routine));
}

void TorvaCarTruckTrailer::FixedUpdate() {
    // Worked out afresh each physics step, so a joint that is gone or has lost its body puts the
    // brakes on even if DetachTrailer was not called and carController is still set.
    attached = joint && joint->connectedBody;
    // The rigid body takes its centre of mass in local space, hence the conversion from the
    // marker's world position. Doing it each step lets the marker be moved while running.
    if (rigid && COM) rigid->set_centerOfMass(transform()->InverseTransformPoint(COM->position()));
    TorvaCarControllerV* car = carController.get();
    for (TrailerWheel& w : trailerWheels) {
        if (car && attached) {
            // The car's throttle input is passed on unscaled as the motor torque, and the brake is
            // released in the same step.
            w.Torque(car->throttleInput);
            w.Brake(0.0f);
        } else {
            // Unhitched (or the joint let go): the parking brake holds it.
            w.Torque(0.0f);
            w.Brake(kParkingBrakeTorque);
        }
    }
}

// Without a rigid body isSleeping keeps its last value. Both linear and angular speed must be
// under 0.01, so a trailer turning on the spot still counts as awake.
void TorvaCarTruckTrailer::Update() {
    if (rigid)
        isSleeping = rigid->velocity().magnitude() < 0.01f && rigid->angularVelocity().magnitude() < 0.01f;
    if (timer > 0.0f) timer -= engine::Time::deltaTime();
    // The last step can overshoot: 0.01 left with a frame of 0.02 gives -0.01, which becomes 0.
    // From 1 the cooldown lasts about one second.
    timer = engine::Mathf::Clamp01(timer);
    WheelAlign();
}

// Copies the pose of each wheel collider to its model. A resting trailer is skipped, as its wheels
// have not moved.
void TorvaCarTruckTrailer::WheelAlign() {
    if (isSleeping) return;
    for (TrailerWheel& w : trailerWheels) {
        if (!w.wheelModel) {
            std::string wheelName =
                w.wheelCollider ? w.wheelCollider->gameObject()->name() : std::string("(none)");
            engine::Log::Error(wheelName + " wheel of the " + gameObject()->name() +
                               " is missing wheel model. This wheel is disabled");
            // Turning the component off ends its frame updates, so the error is logged once and
            // not every frame.
            set_enabled(false);
            return;
        }
        if (!w.wheelCollider) continue;
        engine::Vector3 pos;
        engine::Quaternion rot;
        w.wheelCollider->GetWorldPose(pos, rot);
        w.wheelModel->SetPositionAndRotation(pos, rot);
    }
}

void TorvaCarTruckTrailer::Reset() {
    // Returns the named child if there is one, so running Reset again adds no second copy. A new
    // child sits exactly on the trailer's origin with unit scale.
    auto child = [this](const char* name) {
        engine::Transform* t = transform()->Find(name);
        if (t) return t;
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(transform(), false);
        go->transform()->set_localPosition(engine::Vector3::zero());
        go->transform()->set_localRotation(engine::Quaternion::identity());
        go->transform()->set_localScale(engine::Vector3::one());
        return go->transform();
    };
    if (!COM) {
        // A fresh "COM" child each time one is missing, as the other two are made only once.
        engine::GameObject* go = engine::GameObject::Create("COM");
        go->transform()->SetParent(transform(), false);
        COM = go->transform();
    }
    child("Wheel Models");
    child("Wheel Colliders");
    engine::Rigidbody* body = GetComponent<engine::Rigidbody>();
    if (!body) body = gameObject()->AddComponent<engine::Rigidbody>();
    // Set on an existing body too, so Reset overwrites a mass entered by hand.
    body->mass = 5000.0f;
}

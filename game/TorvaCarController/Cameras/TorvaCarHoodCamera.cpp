/*
 * Ties the hood view's mount to the body of the car it sits in. Awake goes straight to the
 * connection check, which hands an unconnected joint the car's body or removes it. FixShake only
 * starts the routine, which then runs across physics steps by itself and takes a plain component
 * so that other mounts can use it. Destruction first lets go of the camera rigs under this object.
 */
#include "game/TorvaCarController/Cameras/TorvaCarHoodCamera.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

namespace torva_detail {

engine::Coroutine FixShakeRoutine(engine::Component* mount) {
    engine::Ref<engine::Rigidbody> body = mount->GetComponent<engine::Rigidbody>();
    if (!body) co_return;
    co_await engine::WaitForFixedUpdate{};
    // The reference is tested again after each wait, because the mount can be destroyed while the
    // routine is suspended.
    if (!body) co_return;
    body->interpolation = engine::RigidbodyInterpolation::None;
    co_await engine::WaitForFixedUpdate{};
    if (!body) co_return;
    body->interpolation = engine::RigidbodyInterpolation::Interpolate;
}

}  // namespace torva_detail

void TorvaCarHoodCamera::Awake() {
    CheckConnecter();
}

void TorvaCarHoodCamera::OnDestroy() {
    // A rig in the hood view outlives the car it sits in.
    TorvaCarCamera::TakeRigsOff(transform());
}

void TorvaCarHoodCamera::FixShake() {
    StartCoroutine(torva_detail::FixShakeRoutine(this));
}

void TorvaCarHoodCamera::CheckConnecter() {
    auto* joint = GetComponent<engine::ConfigurableJoint>();
    if (!joint || joint->connectedBody) return;
    if (auto* car = GetComponentInParent<TorvaCarControllerV>()) {
        joint->connectedBody = car->rigid();
        return;
    }
    engine::Log::Error(
        "Hood camera of the " + transform()->root()->gameObject()->name() +
        " has configurable joint with no connected body! Disabling rigid and joint of the camera.");
    // The joint goes before the body it works on.
    engine::Object::Destroy(joint);
    if (auto* body = GetComponent<engine::Rigidbody>()) engine::Object::Destroy(body);
}

void TorvaCarHoodCamera::Reset() {
    auto* joint = GetComponent<engine::ConfigurableJoint>();
    auto* car = GetComponentInParent<TorvaCarControllerV>();
    // Unlike CheckConnecter, this replaces an existing connection, and without a car it removes
    // nothing.
    if (!joint || !car) return;
    joint->connectedBody = car->rigid();
    joint->connectedMassScale = 0.0f;
}

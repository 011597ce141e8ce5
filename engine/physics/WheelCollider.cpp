/*
 * Connects a wheel to the physics world and reports the state that WheelSolver writes into it each
 * step: spin, ground hit and suspension extension. Motor, brake and steering inputs stay on the
 * component for the solver to read.
 */
#include "engine/physics/WheelCollider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

WheelCollider::WheelCollider() = default;
WheelCollider::~WheelCollider() = default;

// Wheels meet the ground through their own cast, not through a shape.
std::unique_ptr<btCollisionShape> WheelCollider::BuildShape(Vector3, Vector3& offset) {
    offset = Vector3::zero();
    return nullptr;
}

void WheelCollider::OnEnable() {
    Collider::OnEnable();
    PhysicsWorld::Get().Register(this);
}

void WheelCollider::OnDisable() {
    PhysicsWorld::Get().Unregister(this);
    Collider::OnDisable();
    // Clears the last step's contact and spin, so a wheel enabled again starts at rest and off the
    // ground.
    hit_ = WheelHit{};
    grounded_ = false;
    omega_ = 0.0f;
}

float WheelCollider::rpm() const {
    // For example, 10 rad/s gives about 95.5 rpm.
    return isActiveAndEnabled() ? omega_ * 60.0f / (2.0f * Mathf::PI) : 0.0f;
}

bool WheelCollider::isGrounded() const {
    return isActiveAndEnabled() && grounded_;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!isGrounded()) {
        hit = WheelHit{};
        return false;
    }
    hit = hit_;
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform* t = transform();
    // Until the solver has run once, the wheel is shown hanging at full travel.
    float extension = simulated_ ? extension_ : suspensionDistance;
    position = t->TransformPoint(center) - t->up() * extension;
    rotation = t->rotation() * Quaternion::Euler(spinAngle_, steerAngle, 0.0f);
}

void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove) {
    Rigidbody* body = attachedRigidbody();
    if (!body) {
        Log::Warning("WheelCollider on '" + name() + "': no rigid body to configure sub-steps for");
        return;
    }
    // A threshold of 0 makes the solver use substepsAbove at any speed, since no speed is below 0.
    body->substepSpeedThreshold = std::isfinite(speedThreshold) ? speedThreshold : 0.0f;
    body->substepsBelow = Mathf::Clamp(stepsBelow, 1, 64);
    body->substepsAbove = Mathf::Clamp(stepsAbove, 1, 64);
}

Bounds WheelCollider::bounds() const {
    Vector3 p;
    Quaternion r;
    GetWorldPose(p, r);
    // The cube spans the wheel's diameter on each axis, so spin and steering leave its size alone.
    float d = 2.0f * std::fabs(radius);
    return Bounds(p, Vector3(d, d, d));
}

}  // namespace engine

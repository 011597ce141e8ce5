/*
 * Passes velocity, force and pose calls on to a Bullet body, and answers with zero or the
 * transform's values while there is none. Vector inputs go through CheckFinite first, which also
 * brings pending mass settings into Bullet before the value is used. Changes to the centre of mass
 * and the move targets are only recorded here as values and flags. Bullet's frame has its origin
 * at the centre of mass, so code that deals in points converts through comLocal_ or Bullet's own
 * centre.
 */
#include "engine/physics/Rigidbody.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Rigidbody::Rigidbody() : handle_(std::make_unique<PhysicsHandle>()) {}

Rigidbody::~Rigidbody() {
    // The world lists bodies by raw pointer, so one still registered at destruction must be taken
    // out.
    if (registered_) PhysicsWorld::Get().Unregister(this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().Register(this);
}
void Rigidbody::OnDisable() {
    PhysicsWorld::Get().Unregister(this);
}
void Rigidbody::OnTransformParentChanged() {
    PhysicsWorld::Get().MarkDirty();
}

bool Rigidbody::CheckFinite(Vector3 v, const char* what) const {
    if (IsFinite(v)) {
        if (body_) PhysicsWorld::Get().RefreshMass(const_cast<Rigidbody&>(*this));
        return true;
    }
    Log::Error(std::string("Rigidbody on '") + name() + "': non-finite " + what + " dropped");
    return false;
}

Vector3 Rigidbody::velocity() const {
    return body_ ? FromBt(body_->getLinearVelocity()) : Vector3::zero();
}

// Without a Bullet body the value is dropped, not kept for later.
void Rigidbody::set_velocity(Vector3 v) {
    if (!CheckFinite(v, "velocity") || !body_) return;
    body_->setLinearVelocity(ToBt(v));
    body_->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return body_ ? FromBt(body_->getAngularVelocity()) : Vector3::zero();
}

void Rigidbody::set_angularVelocity(Vector3 w) {
    if (!CheckFinite(w, "angular velocity") || !body_) return;
    float len = w.magnitude();
    // Scales the whole vector, so the spin axis is kept: with a limit of 7, (0, 14, 0) becomes (0,
    // 7, 0).
    if (len > maxAngularVelocity && len > 0.0f) w = w * (maxAngularVelocity / len);
    body_->setAngularVelocity(ToBt(w));
    body_->activate(true);
}

Vector3 Rigidbody::centerOfMass() const {
    if (comExplicit_) return comSetting_;
    Vector3 s = transform()->lossyScale();
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    // comLocal_ is rotated but never scaled when used, so dividing by the scale gives
    // transform-local units: 1 at scale 2 reads as 0.5. An axis with zero scale reports 0.
    return Vector3(div(comLocal_.x, s.x), div(comLocal_.y, s.y), div(comLocal_.z, s.z));
}

void Rigidbody::set_centerOfMass(Vector3 local) {
    if (!CheckFinite(local, "centre of mass")) return;
    if (comExplicit_ && comSetting_ == local) return;
    comExplicit_ = true;
    comSetting_ = local;
    comExplicitDirty_ = true;
}

void Rigidbody::ResetCenterOfMass() {
    if (!comExplicit_) return;
    comExplicit_ = false;
    comExplicitDirty_ = true;
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (comExplicit_) return transform()->TransformPoint(comSetting_);
    return transform()->position() + transform()->rotation() * comLocal_;
}

Vector3 Rigidbody::inertiaTensor() const {
    return inertia_;
}

Vector3 Rigidbody::position() const {
    if (!body_ || !inWorld_) return transform()->position();
    const btTransform& t = body_->getWorldTransform();
    // Steps back from the centre of mass to the transform's origin: centre (0, 5, 0) and comLocal_
    // (0, 1, 0), unrotated, give (0, 4, 0).
    return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * comLocal_;
}

Quaternion Rigidbody::rotation() const {
    if (!body_ || !inWorld_) return transform()->rotation();
    return FromBt(body_->getWorldTransform().getRotation());
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    if (!body_) return Vector3::zero();
    // Bullet expects an offset from the centre of mass in world axes, not a world point.
    return FromBt(body_->getVelocityInLocalPoint(ToBt(worldPoint) - body_->getCenterOfMassPosition()));
}

Vector3 Rigidbody::GetRelativePointVelocity(Vector3 localPoint) const {
    return GetPointVelocity(transform()->TransformPoint(localPoint));
}

bool Rigidbody::IsSleeping() const {
    return body_ && inWorld_ && !body_->isActive();
}

void Rigidbody::Sleep() {
    // Bullet ignores setActivationState in this state, so going on would stop the body yet leave
    // it awake.
    if (body_ && body_->getActivationState() != DISABLE_DEACTIVATION) {
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
        body_->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (body_) body_->activate(true);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!CheckFinite(force, "force") || !body_ || isKinematic) return;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            body_->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass, so multiplying first cancels it: acceleration 10 at mass 2
            // is force 20.
            body_->applyCentralForce(f * mass);
            break;
        case ForceMode::Impulse:
            body_->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            body_->applyCentralImpulse(f * mass);
            break;
    }
    // Applying a force doesn't wake a Bullet body, and a sleeping one would not move.
    body_->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) {
    if (!CheckFinite(force, "force")) return;
    // Only the rotation is applied, so the transform's scale can't change the force's strength.
    AddForce(transform()->rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    if (!CheckFinite(force, "force") || !CheckFinite(position, "force position") || !body_ || isKinematic)
        return;
    btVector3 f = ToBt(force);
    btVector3 rel = ToBt(position) - body_->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            body_->applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            body_->applyForce(f * mass, rel);
            break;
        case ForceMode::Impulse:
            body_->applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            // Only mass is cancelled here; the spin gained off-centre still depends on the
            // inertia.
            body_->applyImpulse(f * mass, rel);
            break;
    }
    body_->activate(true);
}

void Rigidbody::ApplyTorqueInternal(Vector3 torque, ForceMode mode) {
    if (!body_ || isKinematic) return;
    btVector3 t = ToBt(torque);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // Mass-independent: the angular acceleration (or change) itself, so scale by the inertia.
        btMatrix3x3 r = body_->getWorldTransform().getBasis();
        // Turns the principal inertia into world axes as R * diag(I) * R^T, because the torque is
        // in world space. With inertia (1, 2, 4) and a quarter turn about z, world x lies along
        // local y, so an x input of 3 becomes 6.
        btMatrix3x3 inertia = r.scaled(ToBt(inertia_)) * r.transpose();
        t = inertia * t;
    }
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        body_->applyTorque(t);
    else
        body_->applyTorqueImpulse(t);
    body_->activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!CheckFinite(torque, "torque")) return;
    ApplyTorqueInternal(torque, mode);
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) {
    if (!CheckFinite(torque, "torque")) return;
    ApplyTorqueInternal(transform()->rotation() * torque, mode);
}

void Rigidbody::MovePosition(Vector3 p) {
    if (!CheckFinite(p, "position")) return;
    // The target waits behind this flag; a later call before it is taken up replaces it.
    hasMovePosition_ = true;
    movePosition_ = p;
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (!IsFinite(q)) {
        Log::Error("Rigidbody on '" + name() + "': non-finite rotation dropped");
        return;
    }
    hasMoveRotation_ = true;
    moveRotation_ = Quaternion::Normalize(q);
}

}  // namespace engine

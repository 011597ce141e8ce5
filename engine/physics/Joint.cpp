/*
 * Registers joints with the physics world and reads results back from the Bullet constraint. The
 * readings are zero while constraint_ or feedback_ is null.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Joint::Joint() = default;

Joint::~Joint() {
    if (registered_) PhysicsWorld::Get().Unregister(this);
}

void Joint::OnEnable() {
    PhysicsWorld::Get().Register(this);
}
void Joint::OnDisable() {
    PhysicsWorld::Get().Unregister(this);
}

Vector3 Joint::currentForce() const {
    return feedback_ ? FromBt(feedback_->m_appliedForceBodyA) : Vector3::zero();
}
Vector3 Joint::currentTorque() const {
    return feedback_ ? FromBt(feedback_->m_appliedTorqueBodyA) : Vector3::zero();
}

float Joint::primaryAngle() const {
    if (!constraint_) return 0.0f;
    // Refreshes the cached angles and axes from the current body poses before they are read.
    constraint_->calculateTransforms();
    return constraint_->getAngle(0) * Mathf::Rad2Deg;
}

float Joint::primaryVelocity() const {
    if (!constraint_) return 0.0f;
    constraint_->calculateTransforms();
    btVector3 axis = constraint_->getAxis(0);
    btVector3 wa = constraint_->getRigidBodyA().getAngularVelocity();
    btVector3 wb = constraint_->getRigidBodyB().getAngularVelocity();
    // Speed of body B relative to A along the axis: 3 and 1 radians per second leave 2, about
    // 114.6 degrees per second.
    return (wb - wa).dot(axis) * Mathf::Rad2Deg;
}

}  // namespace engine

/*
 * Translates the joint's motion settings into Bullet limits for six axes, 0 to 2 linear and 3 to 5
 * angular, with degrees turned into radians.
 */
#include "engine/physics/ConfigurableJoint.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Bullet reads the limit pair by its order: equal bounds lock the axis, lower below upper limits
// it, and lower above upper frees it. That is why a free axis gets 1 and -1, and why limited
// callers must pass lo no greater than hi.
void SetMotion(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float lo, float hi,
               float bounce) {
    switch (m) {
        case ConfigurableJointMotion::Locked:
            c.setLimit(axis, 0.0f, 0.0f);
            break;
        case ConfigurableJointMotion::Limited:
            c.setLimit(axis, lo, hi);
            c.setBounce(axis, Mathf::Clamp01(bounce));
            break;
        case ConfigurableJointMotion::Free:
        default:
            c.setLimit(axis, 1.0f, -1.0f);
            break;
    }
}
}  // namespace

void ConfigurableJoint::Configure(btGeneric6DofSpring2Constraint& c) {
    float l = std::fabs(linearLimit.limit);
    SetMotion(c, 0, xMotion, -l, l, linearLimit.bounciness);
    SetMotion(c, 1, yMotion, -l, l, linearLimit.bounciness);
    SetMotion(c, 2, zMotion, -l, l, linearLimit.bounciness);
    float lo = Mathf::Clamp(lowAngularXLimit.limit, -177.0f, 177.0f) * Mathf::Deg2Rad;
    float hi = Mathf::Clamp(highAngularXLimit.limit, -177.0f, 177.0f) * Mathf::Deg2Rad;
    // Reversed limits would free the axis, so they are put in order: low 30 and high -20 become
    // -20 to 30.
    if (lo > hi) std::swap(lo, hi);
    SetMotion(c, 3, angularXMotion, lo, hi, lowAngularXLimit.bounciness);
    // Bullet's middle angle must stay inside a quarter turn.
    float y = Mathf::Clamp(std::fabs(angularYLimit.limit), 0.0f, 89.0f) * Mathf::Deg2Rad;
    float z = Mathf::Clamp(std::fabs(angularZLimit.limit), 0.0f, 177.0f) * Mathf::Deg2Rad;
    SetMotion(c, 4, angularYMotion, -y, y, angularYLimit.bounciness);
    SetMotion(c, 5, angularZMotion, -z, z, angularZLimit.bounciness);
}

}  // namespace engine

/*
 * Copies a configurable joint's settings and its object's local pose into a snapshot and writes
 * them back later. GetProperties has to run before SetProperties or ApplyMotions, since a fresh
 * snapshot has all six motions locked. LockPart needs no snapshot, and ApplyMotions undoes it by
 * restoring the captured motions alone.
 */
#include "game/TorvaCarController/Scripts/TorvaCarJoint.h"

#include "engine/core/GameObject.h"

using Motion = engine::ConfigurableJointMotion;

void TorvaCarJoint::GetProperties(engine::ConfigurableJoint* joint) {
    if (!joint) return;
    connectedBody = joint->connectedBody;
    anchor = joint->anchor;
    axis = joint->axis;
    jointMotionAngularX = joint->angularXMotion;
    jointMotionAngularY = joint->angularYMotion;
    jointMotionAngularZ = joint->angularZMotion;
    jointMotionX = joint->xMotion;
    jointMotionY = joint->yMotion;
    jointMotionZ = joint->zMotion;
    linearLimit = joint->linearLimit;
    lowAngularXLimit = joint->lowAngularXLimit;
    highAngularXLimit = joint->highAngularXLimit;
    angularYLimit = joint->angularYLimit;
    angularZLimit = joint->angularZLimit;
    engine::Transform* t = joint->transform();
    orgLocalPosition = t->localPosition();
    orgLocalRotation = t->localRotation();
    orgParent = t->parent();
}

void TorvaCarJoint::SetProperties(engine::ConfigurableJoint* joint) const {
    if (!joint) return;
    engine::Transform* t = joint->transform();
    // The stored pose is relative to this parent, so the parent is set before the pose; the same
    // numbers under another parent would put the part somewhere else.
    t->SetParent(orgParent.get(), false);
    t->set_localPosition(orgLocalPosition);
    t->set_localRotation(orgLocalRotation);
    joint->connectedBody = connectedBody;
    joint->anchor = anchor;
    joint->axis = axis;
    // Overwrites whatever LockPart left, so a part that was locked when it is hung back moves as
    // captured again.
    ApplyMotions(joint);
    joint->linearLimit = linearLimit;
    joint->lowAngularXLimit = lowAngularXLimit;
    joint->highAngularXLimit = highAngularXLimit;
    joint->angularYLimit = angularYLimit;
    joint->angularZLimit = angularZLimit;
}

void TorvaCarJoint::ApplyMotions(engine::ConfigurableJoint* joint) const {
    if (!joint) return;
    joint->angularXMotion = jointMotionAngularX;
    joint->angularYMotion = jointMotionAngularY;
    joint->angularZMotion = jointMotionAngularZ;
    joint->xMotion = jointMotionX;
    joint->yMotion = jointMotionY;
    joint->zMotion = jointMotionZ;
}

// Leaves the anchor, connection and limits as they are, which is why ApplyMotions is enough to
// free the part afterwards.
void TorvaCarJoint::LockPart(engine::ConfigurableJoint* joint) {
    if (!joint) return;
    joint->angularXMotion = Motion::Locked;
    joint->angularYMotion = Motion::Locked;
    joint->angularZMotion = Motion::Locked;
    joint->xMotion = Motion::Locked;
    joint->yMotion = Motion::Locked;
    joint->zMotion = Motion::Locked;
}

#pragma once
// A snapshot of a body part's configurable joint: where the part hung, what held it and how it
// could move. Taken once when the part starts, so that a part that fell off can be hung back
// exactly as it was.
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/JointTypes.h"
#include "engine/physics/Rigidbody.h"

class TorvaCarJoint {
public:
    using Motion = engine::ConfigurableJointMotion;

    engine::Ref<engine::Rigidbody> connectedBody;
    engine::Vector3 anchor;
    engine::Vector3 axis;
    Motion jointMotionAngularX = Motion::Locked;
    Motion jointMotionAngularY = Motion::Locked;
    Motion jointMotionAngularZ = Motion::Locked;
    Motion jointMotionX = Motion::Locked;
    Motion jointMotionY = Motion::Locked;
    Motion jointMotionZ = Motion::Locked;
    engine::SoftJointLimit linearLimit;
    engine::SoftJointLimit lowAngularXLimit;
    engine::SoftJointLimit highAngularXLimit;
    engine::SoftJointLimit angularYLimit;
    engine::SoftJointLimit angularZLimit;
    engine::Vector3 orgLocalPosition;
    engine::Quaternion orgLocalRotation = engine::Quaternion::identity();
    engine::Ref<engine::Transform> orgParent;
    ENGINE_FIELDS(connectedBody, anchor, axis, jointMotionAngularX, jointMotionAngularY, jointMotionAngularZ,
                  jointMotionX, jointMotionY, jointMotionZ, linearLimit, lowAngularXLimit, highAngularXLimit,
                  angularYLimit, angularZLimit, orgLocalPosition, orgLocalRotation, orgParent)

    // Copies everything above from `joint` and the pose of the joint's object. Nothing for null.
    void GetProperties(engine::ConfigurableJoint* joint);
    // Puts the joint's object back under the stored parent at the stored local pose, then
    // restores the connection, axes, motions and limits. Nothing for null.
    void SetProperties(engine::ConfigurableJoint* joint) const;
    // Locks all six motions (the part then moves only with the car).
    static void LockPart(engine::ConfigurableJoint* joint);
    // Gives the joint back the snapshot's six motions (the part swings within its limits).
    void ApplyMotions(engine::ConfigurableJoint* joint) const;
};

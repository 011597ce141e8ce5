#pragma once
// Six motions (three linear, three angular about axis, secondaryAxis and their cross), each
// locked, limited or free, with soft limits.
#include "engine/physics/Joint.h"

namespace engine {

class ConfigurableJoint : public Joint {
    ENGINE_COMPONENT(ConfigurableJoint)
public:
    Vector3 secondaryAxis = Vector3::up();
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimitSpring linearLimitSpring;
    SoftJointLimit linearLimit;
    SoftJointLimitSpring angularXLimitSpring;
    SoftJointLimit lowAngularXLimit;
    SoftJointLimit highAngularXLimit;
    SoftJointLimitSpring angularYZLimitSpring;
    SoftJointLimit angularYLimit;
    SoftJointLimit angularZLimit;
    // Axes given in world space (read when the joint is built).
    bool configuredInWorldSpace = false;
    ENGINE_FIELDS_WITH_BASE(Joint, secondaryAxis, xMotion, yMotion, zMotion, angularXMotion, angularYMotion,
                            angularZMotion, linearLimitSpring, linearLimit, angularXLimitSpring,
                            lowAngularXLimit, highAngularXLimit, angularYZLimitSpring, angularYLimit,
                            angularZLimit, configuredInWorldSpace)

protected:
    void Configure(btGeneric6DofSpring2Constraint& c) override;
    Vector3 secondaryAxisValue() const override { return secondaryAxis; }
    bool axesInWorldSpace() const override { return configuredInWorldSpace; }
};

}  // namespace engine

#pragma once
#include "engine/physics/Joint.h"

namespace engine {

// Holds two bodies in their relative pose at the time the joint was made.
class FixedJoint : public Joint {
    ENGINE_COMPONENT(FixedJoint)
public:
    ENGINE_FIELDS_WITH_BASE(Joint, massScale)

protected:
    void Configure(btGeneric6DofSpring2Constraint& c) override;
};

}  // namespace engine

/*
 * Locks all six axes by setting equal lower and upper limits.
 */
#include "engine/physics/FixedJoint.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

void FixedJoint::Configure(btGeneric6DofSpring2Constraint& c) {
    for (int i = 0; i < 6; ++i) c.setLimit(i, 0.0f, 0.0f);
}

}  // namespace engine

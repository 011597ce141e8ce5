#pragma once
// Common part of the crash machines (hammer, press, shredder): a body with a configurable joint
// that hangs from a fixed hinge made at its hinge point at the first frame, and keeps moving by
// itself so that cars driving into it get hit.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"

class TorvaCarCrashMachine : public engine::Component {
public:
    engine::Ref<engine::Transform> hingePoint;
    engine::Ref<engine::Rigidbody> rigid;
    ENGINE_FIELDS(hingePoint)

    // A kinematic, gravity-free body "Hinge_<name>" at the hinge point, attached to the joint.
    void CreateHinge();
    // Connects the machine's configurable joint to `hinge` at the joint's anchor.
    void AttachHinge(engine::Rigidbody* hinge);
    // Authoring aid: makes a child "Hinge Point" when none is set.
    void Reset();

    void Start() override;

protected:
    // The class name at the head of this machine's log lines.
    virtual const char* logTag() const = 0;
};

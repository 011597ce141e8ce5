#pragma once
// A body part that hangs on the car by a configurable joint (hood, trunk, door, bumper). It
// loses strength in collisions: at `loosePoint` its joint is freed to swing, at `detachPoint`
// a breakable part falls off and disappears a few seconds later. A repair hangs it back.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "game/TorvaCarController/Scripts/TorvaCarJoint.h"

class TorvaCarDetachablePart : public engine::Component {
    ENGINE_COMPONENT(TorvaCarDetachablePart)
public:
    enum class DetachablePartType { Hood = 0, Trunk = 1, Door = 2, Bumper_F = 3, Bumper_R = 4 };

    engine::Ref<engine::ConfigurableJoint> joint;
    // Taken at the first frame; empty for a part that never had a joint.
    std::optional<TorvaCarJoint> jointProperties;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<engine::Transform> COM;
    engine::Ref<engine::Collider> partCollider;
    DetachablePartType partType = DetachablePartType::Hood;
    bool lockAtStart = true;
    float strength = 100.0f;
    float orgStrength = 100.0f;
    bool isBreakable = true;
    bool broken = false;
    int loosePoint = 35;
    int detachPoint = 0;
    float deactiveAfterSeconds = 5.0f;
    engine::Vector3 addTorqueAfterLoose;
    bool dontAffectVehiclePhysics = true;
    ENGINE_FIELDS(COM, partCollider, partType, lockAtStart, strength, isBreakable, loosePoint, detachPoint,
                  deactiveAfterSeconds, addTorqueAfterLoose, dontAffectVehiclePhysics)

    // Strength loss from outside the damage record: 5 per unit of impulse, then CheckJoint.
    void OnCollision(float impulse);
    // Frees or drops the part according to its strength.
    void CheckJoint();
    // Shows the part again; a fallen part is re-hung on a rebuilt joint (first call), a hanging
    // one is restored to full strength and locked (next call).
    void OnRepair();
    void GetJointProperties();
    engine::Coroutine LockJoint();
    engine::Coroutine DisablePart(float delay);
    // Authoring set-up: "COM" child, joint to the car's body, collider from the children.
    void Reset();

    void Start() override;
    void Update() override;

private:
    static constexpr const char* kDisableRoutine = "DisablePart";
};

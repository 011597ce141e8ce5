/*
 * Start records the arm's rest pose and the wheel's rest height, and Update rebuilds the pose from
 * them plus the current travel, so offsets never add up over frames.
 */
#include "game/TorvaCarController/Scripts/TorvaCarSuspensionArm.h"

#include "engine/core/Transform.h"
#include "engine/physics/WheelCollider.h"

float TorvaCarSuspensionArm::GetSuspensionDistance() {
    TorvaCarControllerWheelCollider* wheel = wheelcollider.get();
    if (!wheel) return 0.0f;
    engine::WheelCollider* wc = wheel->wheelCollider();
    if (!wc) return 0.0f;
    engine::Vector3 position;
    engine::Quaternion rotation;
    wc->GetWorldPose(position, rotation);
    return wheel->transform()->InverseTransformPoint(position).y;
}

void TorvaCarSuspensionArm::Start() {
    orgPos = transform()->localPosition();
    orgRot = transform()->localEulerAngles();
    totalSuspensionDistance = GetSuspensionDistance();
}

void TorvaCarSuspensionArm::Update() {
    TorvaCarControllerWheelCollider* wheel = wheelcollider.get();
    if (!wheel || !wheel->gameObject()->activeInHierarchy()) return;
    float travel = GetSuspensionDistance() - totalSuspensionDistance;
    engine::Transform* t = transform();
    // Both resets must come first: the turn and the shift below start from the rest pose, and the
    // world axes are read from it.
    t->set_localPosition(orgPos);
    t->set_localEulerAngles(orgRot);
    if (suspensionType == SuspensionType::Rotation) {
        engine::Vector3 own = axis == Axis::X   ? engine::Vector3::right()
                              : axis == Axis::Y ? engine::Vector3::up()
                                                : engine::Vector3::forward();
        // With the default fields, a travel of 0.1 turns the arm by 0.1 * 150 - 30 = -15 degrees,
        // and zero travel turns it by -30.
        t->Rotate(own, travel * angleFactor - offsetAngle, engine::Space::Self);
    } else {
        engine::Vector3 dir = axis == Axis::X ? t->right() : axis == Axis::Y ? t->up() : t->forward();
        t->set_position(t->position() + dir * travel);
    }
}

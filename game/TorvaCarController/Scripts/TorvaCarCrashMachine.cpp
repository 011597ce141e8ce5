/*
 * Hangs a crash machine from a fixed point, so that the pushes of its subclasses move it about
 * that point. Start finds the body, CreateHinge builds a kinematic anchor and AttachHinge ties the
 * joint to it. The hinge pose is read once, so moving the hinge point later changes nothing.
 */
#include "game/TorvaCarController/Scripts/TorvaCarCrashMachine.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/ConfigurableJoint.h"

void TorvaCarCrashMachine::Start() {
    rigid = GetComponent<engine::Rigidbody>();
    if (!hingePoint) {
        engine::Log::Error(std::string("[") + logTag() + "] : no hinge point set on " + gameObject()->name() +
                           "; the machine stays off");
        set_enabled(false);
        return;
    }
    CreateHinge();
}

void TorvaCarCrashMachine::CreateHinge() {
    engine::Transform* at = hingePoint.get();
    if (!at) return;
    engine::GameObject* hinge = engine::GameObject::Create("Hinge_" + gameObject()->name());
    hinge->transform()->set_position(at->position());
    hinge->transform()->set_rotation(at->rotation());
    auto* body = hinge->AddComponent<engine::Rigidbody>();
    // Forces do not move a kinematic body, so the joint gets a fixed end.
    body->isKinematic = true;
    body->useGravity = false;
    AttachHinge(body);
}

void TorvaCarCrashMachine::AttachHinge(engine::Rigidbody* hinge) {
    auto* joint = GetComponent<engine::ConfigurableJoint>();
    if (!joint) {
        engine::Log::Error("Configurable Joint of the " + gameObject()->name() +
                           " not found! Be sure this gameobject has Configurable Joint with right config.");
        return;
    }
    // Off first, or the engine could replace the zero anchor set below, the hinge's origin.
    joint->autoConfigureConnectedAnchor = false;
    joint->connectedBody = hinge;
    joint->connectedAnchor = engine::Vector3::zero();
}

void TorvaCarCrashMachine::Reset() {
    if (hingePoint) return;
    engine::GameObject* p = engine::GameObject::Create("Hinge Point");
    p->transform()->SetParent(transform(), false);
    hingePoint = p->transform();
}

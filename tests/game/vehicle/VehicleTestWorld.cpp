/*
 * Builds a small physics scene for the vehicle tests: flat boxes as ground and a four-wheeled car
 * made from primitives. A test lays the ground, makes one inactive template, clones it for each
 * car it needs, sets the inputs and then advances time. Time moves only through explicit steps of
 * 0.02 s, so results depend on the number of frames and not on the wall clock.
 */
#include "VehicleTestWorld.h"

#include "engine/core/Instantiate.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Primitives.h"
#include "game/VehicleController/CarController.h"

using engine::GameObject;
using engine::Vector3;

namespace vehicle_test {

// The box is 1 m thick and centred half a metre below topY, so its upper face lies exactly at
// topY: for 0 the centre is at -0.5.
GameObject* MakeGround(const std::string& name, float x, float z, float sizeX, float sizeZ, float topY,
                       const std::string& materialPath) {
    GameObject* g = GameObject::Create(name);
    g->transform()->set_position(Vector3(x, topY - 0.5f, z));
    auto* box = g->AddComponent<engine::BoxCollider>();
    box->size = Vector3(sizeX, 1.0f, sizeZ);
    box->sharedMaterial = engine::Resources::Load<engine::PhysicMaterial>(materialPath);
    return g;
}

namespace {

// Passing false to SetParent skips keeping the world pose; the local values set afterwards place
// the part relative to its parent.
GameObject* Part(engine::PrimitiveType type, const std::string& name, engine::Transform* parent, Vector3 local,
                 Vector3 scale, Vector3 euler = Vector3::zero()) {
    GameObject* go = engine::Primitives::CreatePrimitive(type);
    go->set_name(name);
    go->transform()->SetParent(parent, false);
    go->transform()->set_localPosition(local);
    go->transform()->set_localEulerAngles(euler);
    go->transform()->set_localScale(scale);
    return go;
}

}  // namespace

GameObject* MakeCarTemplate(float mass) {
    GameObject* root = GameObject::Create("TestCar");
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->mass = mass;
    GameObject* chassis = Part(engine::PrimitiveType::Cube, "Body", root->transform(), Vector3(0, 0.55f, 0),
                               Vector3(1.8f, 0.6f, 4.2f));
    chassis->AddComponent<engine::BoxCollider>();
    GameObject* com = GameObject::Create("COM");
    com->transform()->SetParent(root->transform(), false);
    com->transform()->set_localPosition(Vector3(0, 0.3f, 0.1f));

    // Cylinders stand along y: turned a quarter about z they roll along z, 0.66 m across.
    Vector3 wheelScale(0.66f, 0.12f, 0.66f);
    Vector3 roll(0, 0, 90);
    // The height of 0.33 is the wheel's radius, so the models just touch y = 0.
    auto wheel = [&](const char* n, float x, float z) {
        return Part(engine::PrimitiveType::Cylinder, n, root->transform(), Vector3(x, 0.33f, z), wheelScale, roll)
            ->transform();
    };
    // The tests hand the car its inputs themselves.
    root->AddComponent<XQ::VehicleController::CarController>()->OverrideInputs = true;
    auto* car = root->AddComponent<TorvaCarControllerV>();
    car->FrontLeftWheelTransform = wheel("FL", -0.8f, 1.35f);
    car->FrontRightWheelTransform = wheel("FR", 0.8f, 1.35f);
    car->RearLeftWheelTransform = wheel("RL", -0.8f, -1.3f);
    car->RearRightWheelTransform = wheel("RR", 0.8f, -1.3f);
    car->COM = com->transform();
    // Needs the four wheel transforms assigned above, since the colliders are made from them.
    car->CreateWheelColliders();
    // The wheel colliders hang from the top of their travel: lift them by the travel kept below
    // the wheel centre at rest, so the car rests with its wheels where the models are.
    for (auto* w : root->GetComponentsInChildren<TorvaCarControllerWheelCollider>(true)) {
        auto* t = w->transform();
        t->set_localPosition(t->localPosition() + Vector3(0, 0.1f, 0));
    }
    if (engine::Transform* made = root->transform()->Find("All Contact Particles"))
        engine::Object::DestroyImmediate(made->gameObject());
    // Kept inactive so that the template itself takes no part in the simulation; SpawnCar has to
    // activate each clone.
    root->SetActive(false);
    return root;
}

TorvaCarControllerV* SpawnCar(GameObject* carTemplate, Vector3 position, float yaw) {
    GameObject* go = engine::Instantiate(carTemplate, position, engine::Quaternion::Euler(0, yaw, 0));
    go->SetActive(true);
    return go->GetComponent<TorvaCarControllerV>();
}

// Puts a new input object in place of the old one, so these values hold until the next call and do
// not end after a frame.
void Drive(TorvaCarControllerV* car, float throttle, float brake, float steer, float handbrake, float clutch) {
    auto in = std::make_shared<TorvaCarInputs>();
    in->throttleInput = throttle;
    in->brakeInput = brake;
    in->steerInput = steer;
    in->handbrakeInput = handbrake;
    in->clutchInput = clutch;
    car->inputs = in;
}

void StepSeconds(float seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses none:
    // 0.3 s gives 15 frames. Anything under 0.01 s gives none.
    int frames = static_cast<int>(seconds * 50.0f + 0.5f);
    engine::PlayerLoop::Step(frames, 0.02f);
}

}  // namespace vehicle_test

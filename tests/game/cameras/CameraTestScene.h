#pragma once
// A small scene for the camera tests: a car (a kinematic body with a box collider and a
// TorvaCarControllerV whose own steps are switched off, so the test writes its speed,
// direction and ground contact by hand), optional hood and wheel mounts, and a driving rig.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarHoodCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarWheelCamera.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

namespace camtest {

constexpr float kDt = 1.0f / 60.0f;

inline void ExpectNear(engine::Vector3 a, engine::Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Degrees in (-180, 180].
inline float Wrap(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a <= -180.0f) a += 360.0f;
    return a;
}

class CameraScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        // Vehicle settings exist, so the car's creation code runs as in the game.
        TorvaCarSettings::instance = std::make_shared<TorvaCarSettings>();
    }
    void TearDown() override {
        engine::PlayerLoop::ResetAll();
        TorvaCarSettings::instance.reset();
    }

    TorvaCarControllerV* MakeCar(bool hood = true, bool wheel = true, engine::Vector3 at = {}) {
        engine::GameObject* go = engine::GameObject::Create("Car");
        go->transform()->set_position(at);
        auto* body = go->AddComponent<engine::Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        go->AddComponent<engine::BoxCollider>()->size = {2.0f, 1.4f, 4.0f};
        car = go->AddComponent<TorvaCarControllerV>();
        car->set_enabled(false);  // the test drives its fields
        car->isGrounded = true;
        if (hood) {
            engine::GameObject* h = engine::GameObject::Create("Hood Mount");
            h->transform()->SetParent(go->transform(), false);
            h->transform()->set_localPosition({0.0f, 0.9f, 0.5f});
            hoodMount = h->AddComponent<TorvaCarHoodCamera>();
        }
        if (wheel) {
            engine::GameObject* w = engine::GameObject::Create("Wheel Mount");
            w->transform()->SetParent(go->transform(), false);
            w->transform()->set_localPosition({1.1f, 0.2f, 1.0f});
            wheelMount = w->AddComponent<TorvaCarWheelCamera>();
        }
        return car;
    }

    TorvaCarCamera* MakeRig() {
        engine::GameObject* go = engine::GameObject::Create("Driving Camera");
        engine::GameObject* c = engine::GameObject::Create("Camera");
        c->transform()->SetParent(go->transform(), false);
        c->set_tag("MainCamera");
        cam = c->AddComponent<engine::Camera>();
        rig = go->AddComponent<TorvaCarCamera>();
        return rig;
    }

    // Car and rig, target set.
    void MakeDrive(bool hood = true, bool wheel = true) {
        MakeCar(hood, wheel);
        MakeRig();
        rig->SetTarget(car);
    }

    static void Step(int frames = 1) { engine::PlayerLoop::Step(frames, kDt); }

    TorvaCarControllerV* car = nullptr;
    TorvaCarHoodCamera* hoodMount = nullptr;
    TorvaCarWheelCamera* wheelMount = nullptr;
    TorvaCarCamera* rig = nullptr;
    engine::Camera* cam = nullptr;
};

}  // namespace camtest

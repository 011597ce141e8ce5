/*
 * Shared ground work for physics tests: a fixture that empties the world around each test and
 * steps time by hand, builders for grounds, boxes and a car, and a component that logs contact
 * reports. A test builds its objects, advances with Steps or Seconds, then reads transforms,
 * bodies or log entries. The builders return raw pointers to components the world holds, so these
 * die with their object and at the latest when the world is reset.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

// Every physics test starts and ends with an empty world; time is stepped by hand in fixed
// steps (one frame = one 0.02 s step).
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::PlayerLoop::ResetAll(); }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    static void Steps(int n) { engine::PlayerLoop::Step(n, engine::Time::fixedDeltaTime()); }
    // Adding 0.5 before the cast rounds to the nearest step. Without it, 0.5 s / 0.02 s could come
    // out a hair under 25 and be cut to 24.
    static void Seconds(float s) { Steps(static_cast<int>(s / engine::Time::fixedDeltaTime() + 0.5f)); }

    // A static box whose top face is at y = 0.
    static engine::BoxCollider* Ground(float size = 400.0f) {
        auto* go = engine::GameObject::Create("Ground");
        go->transform()->set_position({0, -0.5f, 0});
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->size = {size, 1, size};
        return box;
    }

    // A static triangle-mesh plane at y = 0.
    static engine::MeshCollider* MeshGround(float half = 200.0f) {
        auto* go = engine::GameObject::Create("MeshGround");
        auto mesh = std::make_shared<engine::PhysicsMesh>();
        mesh->vertices = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
        // The triangles share the diagonal 0-2 and are wound alike, so that the cross product of
        // their edges, (b - a) x (c - a), points up; reversing the order would turn the faces
        // downward.
        mesh->triangles = {0, 1, 2, 0, 2, 3};
        auto* mc = go->AddComponent<engine::MeshCollider>();
        mc->set_sharedMesh(mesh);
        return mc;
    }

    // A body whose size is set on the collider, not as transform scale, so points in its local
    // space stay in metres. pos is the centre: a default box at rest on the ground has y = 0.5.
    static engine::Rigidbody* Box(engine::Vector3 pos, float mass = 1.0f, engine::Vector3 size = {1, 1, 1},
                                  const std::string& name = "Box") {
        auto* go = engine::GameObject::Create(name);
        go->transform()->set_position(pos);
        go->AddComponent<engine::BoxCollider>()->size = size;
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->mass = mass;
        return rb;
    }
};

// Records the reports a component receives.
class ContactLog : public engine::Component {
    ENGINE_COMPONENT(ContactLog)
public:
    // The collider pointers are borrowed, so they may be compared or followed only while those
    // colliders exist. self stays null for trigger reports and for collisions without contact
    // points.
    struct Entry {
        std::string kind;
        engine::Vector3 relativeVelocity;
        engine::Vector3 impulse;
        int contacts = 0;
        engine::Vector3 normal;
        engine::Collider* other = nullptr;
        engine::Collider* self = nullptr;
    };
    std::vector<Entry> entries;
    int Count(const std::string& kind) const {
        int n = 0;
        for (const auto& e : entries) n += e.kind == kind;
        return n;
    }
    // Returns the earliest match, or null if there is none. The pointer goes into entries, so a
    // report logged in a later step can invalidate it; read what is needed before stepping again.
    const Entry* First(const std::string& kind) const {
        for (const auto& e : entries)
            if (e.kind == kind) return &e;
        return nullptr;
    }
    void Add(const char* kind, const engine::Collision& c) {
        Entry e{kind, c.relativeVelocity, c.impulse, c.contactCount(), {}, c.collider, nullptr};
        // A report may carry no contact points, and contacts[0] would then be out of range; normal
        // and self keep their defaults. With several points, only the first is logged.
        if (!c.contacts.empty()) {
            e.normal = c.contacts[0].normal;
            e.self = c.contacts[0].thisCollider;
        }
        entries.push_back(e);
    }
    void OnCollisionEnter(const engine::Collision& c) override { Add("enter", c); }
    void OnCollisionStay(const engine::Collision& c) override { Add("stay", c); }
    void OnCollisionExit(const engine::Collision& c) override { Add("exit", c); }
    void OnTriggerEnter(engine::Collider* o) override {
        // Trigger callbacks pass just the other collider, so the remaining fields are left
        // neutral. The "t" prefix keeps these entries out of Count("enter"), which compares whole
        // strings.
        entries.push_back({"tenter", {}, {}, 0, {}, o, nullptr});
    }
    void OnTriggerStay(engine::Collider* o) override {
        entries.push_back({"tstay", {}, {}, 0, {}, o, nullptr});
    }
    void OnTriggerExit(engine::Collider* o) override {
        entries.push_back({"texit", {}, {}, 0, {}, o, nullptr});
    }
};

// A four-wheel test car: 1,500 kg body, wheels of radius 0.35 with 0.2 m of travel at mid
// target, so at rest its origin sits 0.45 m above the ground.
struct TestCar {
    engine::Rigidbody* body = nullptr;
    engine::WheelCollider* wheels[4] = {};  // front-left, front-right, rear-left, rear-right

    static TestCar Make(engine::Vector3 pos, float speedZ = 0.0f) {
        TestCar car;
        auto* root = engine::GameObject::Create("Car");
        root->transform()->set_position(pos);
        auto* box = root->AddComponent<engine::BoxCollider>();
        box->size = {1.8f, 0.5f, 4.0f};
        // The box's underside is 0.4 - 0.25 = 0.15 above the origin, about 0.6 m above the ground
        // at rest, so the wheels carry the car and not the box.
        box->center = {0, 0.4f, 0};
        car.body = root->AddComponent<engine::Rigidbody>();
        car.body->mass = 1500.0f;
        car.body->angularDrag = 0.05f;
        // The order must match the wheels array and the names below: negative x is left, positive
        // z is front.
        const engine::Vector3 at[4] = {
            {-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) {
            auto* w = engine::GameObject::Create(names[i]);
            w->transform()->SetParent(root->transform(), false);
            w->transform()->set_localPosition(at[i]);
            auto* wc = w->AddComponent<engine::WheelCollider>();
            wc->radius = 0.35f;
            wc->suspensionDistance = 0.2f;
            wc->suspensionSpring = {40000.0f, 1500.0f, 0.5f};
            wc->mass = 40.0f;
            wc->wheelDampingRate = 1.0f;
            wc->forwardFriction = {0.4f, 1.0f, 0.8f, 0.6f, 1.0f};
            wc->sidewaysFriction = {0.25f, 1.0f, 0.5f, 0.8f, 1.0f};
            car.wheels[i] = wc;
        }
        car.wheels[0]->ConfigureVehicleSubsteps(10.0f, 5, 5);
        // The speed is along world z, which is also the car's forward direction because the root
        // has not been rotated.
        if (speedZ != 0.0f) car.body->set_velocity({0, 0, speedZ});
        return car;
    }

    // Distance from the wheel object, which is fixed to the body, to the wheel's current centre: a
    // wheel hanging 0.1 m below its mount gives 0.1. It has no sign, and i must be 0 to 3.
    float Extension(int i) const {
        engine::Vector3 p;
        engine::Quaternion r;
        wheels[i]->GetWorldPose(p, r);
        return (wheels[i]->transform()->position() - p).magnitude();
    }
    // Starts from a default WheelHit and returns it as GetGroundHit leaves it; the caller is not
    // told separately whether the wheel touches ground.
    engine::WheelHit Hit(int i) const {
        engine::WheelHit h;
        wheels[i]->GetGroundHit(h);
        return h;
    }
    // Projects the velocity on the car's nose direction, so sideways sliding does not count and
    // reversing is negative. Facing +z with velocity (3, 0, 4), the result is 4, not 5.
    float ForwardSpeed() const {
        return engine::Vector3::Dot(body->velocity(), body->transform()->forward());
    }
};

// One fixed physics step of 100 cars on a triangle-mesh ground: our wheel colliders (5
// sub-steps), the same bodies without wheels, and the same bodies on Bullet's ray-cast vehicle.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

using namespace engine;

namespace {

// Times a fixed step of the same car grid in three set-ups that share the ground mesh, the car
// spacing and the wheel positions. BuildScene makes the engine's version with or without wheels,
// and StepOurs times it; the Bullet version builds its own world by hand from the same sizes and
// masses. All three let the cars settle for 100 steps before timing and report the time per car. A
// change to a size, mass or wheel value on one side has to be repeated on the other, or the
// results stop being comparable.
constexpr float kHalf = 200.0f;
constexpr int kCells = 64;
constexpr float kSpacing = 20.0f;
// The front pair comes first: positive z is forward, and the Bullet version takes the sign of z to
// tell front wheels from rear ones.
const Vector3 kWheelAt[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};

// A flat grid of triangles, like a static map's ground.
void GroundMesh(std::vector<Vector3>& vertices, std::vector<int>& triangles) {
    // 400 m over 64 cells gives cells of 6.25 m. The loops below run to kCells inclusive, since 64
    // cells need 65 vertices a side, 4225 in all.
    float step = 2.0f * kHalf / kCells;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) vertices.push_back({-kHalf + x * step, 0.0f, -kHalf + z * step});
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            // Vertices lie row by row, 65 to a row, so c is the vertex one row further along z
            // than a. For x = 0, z = 1 this gives a = 65, b = 66, c = 130, d = 131.
            int a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
            // Both triangles keep the same winding, which puts their right-handed normals along
            // +y; swapping two indices would turn a face downwards.
            triangles.insert(triangles.end(), {a, c, d, a, d, b});
        }
}

// Places car i on the smallest square grid that holds count cars, using integer division for row
// and column. For 100 cars side is 10, so car 0 stands at (-100, -100) and car 99 at (80, 80),
// well inside the 200 m half-width of the ground.
Vector3 Slot(int i, int count) {
    int side = 1;
    while (side * side < count) ++side;
    return {(i % side - side / 2) * kSpacing, 0.0f, (i / side - side / 2) * kSpacing};
}

void BuildScene(int count, bool wheels) {
    PlayerLoop::ResetAll();
    Log::SetConsole(false);
    auto mesh = std::make_shared<PhysicsMesh>();
    GroundMesh(mesh->vertices, mesh->triangles);
    GameObject::Create("Ground")->AddComponent<MeshCollider>()->set_sharedMesh(mesh);
    for (int i = 0; i < count; ++i) {
        auto* root = GameObject::Create("Car");
        // The underside of the box is 0.15 m above the root (0.4 less half of 0.5), so a bare body
        // starts 0.35 m over the ground and drops onto it while settling.
        root->transform()->set_position(Slot(i, count) + Vector3(0, wheels ? 0.5f : 0.2f, 0));
        auto* box = root->AddComponent<BoxCollider>();
        box->size = {1.8f, 0.5f, 4.0f};
        box->center = {0, 0.4f, 0};
        auto* body = root->AddComponent<Rigidbody>();
        body->mass = 1500.0f;
        // A resting body that fell asleep would cost almost nothing to step, so the timing would
        // no longer cover all the cars.
        body->neverSleep = true;
        if (!wheels) continue;
        for (const Vector3& at : kWheelAt) {
            auto* w = GameObject::Create("Wheel");
            w->transform()->SetParent(root->transform(), false);
            w->transform()->set_localPosition(at);
            auto* wc = w->AddComponent<WheelCollider>();
            wc->radius = 0.35f;
            wc->suspensionDistance = 0.2f;
            wc->suspensionSpring = {40000.0f, 1500.0f, 0.5f};
            wc->mass = 40.0f;
            wc->wheelDampingRate = 1.0f;
        }
        // With five on both sides of the speed threshold, the sub-step count stays the same
        // however fast the car moves.
        root->GetComponentInChildren<WheelCollider>()->ConfigureVehicleSubsteps(10.0f, 5, 5);
    }
    PlayerLoop::Step(100, Time::fixedDeltaTime());  // settle
}

void StepOurs(benchmark::State& state, bool wheels) {
    int count = static_cast<int>(state.range(0));
    BuildScene(count, wheels);
    for (auto _ : state) PlayerLoop::Step(1, Time::fixedDeltaTime());
    state.SetItemsProcessed(state.iterations() * count);
    // The inverted rate gives seconds per car and step: a step of 1 ms with 100 cars reads as 10
    // microseconds.
    state.counters["time_per_car"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    PlayerLoop::ResetAll();
}

void BM_WheelCarsStep(benchmark::State& state) {
    StepOurs(state, true);
}
void BM_BareBodiesStep(benchmark::State& state) {
    StepOurs(state, false);
}

// The reference: the same scene straight on Bullet, cars on its ray-cast vehicle.
void BM_BulletRaycastVehicleStep(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    // The world keeps pointers to these four objects, so they are declared before it and outlive
    // it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));

    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    GroundMesh(vertices, triangles);
    // Bullet reads the vertices and indices in place, so both vectors must stay alive and
    // unresized as long as the shape is used.
    btTriangleIndexVertexArray groundData(static_cast<int>(triangles.size() / 3), triangles.data(),
                                          3 * sizeof(int), static_cast<int>(vertices.size()), &vertices[0].x,
                                          sizeof(Vector3));
    btBvhTriangleMeshShape groundShape(&groundData, true);
    btCollisionObject ground;
    ground.setCollisionShape(&groundShape);
    world.addCollisionObject(&ground);

    // Bullet takes half extents, so this is the 1.8 x 0.5 x 4.0 box of BuildScene.
    btBoxShape chassisBox(btVector3(0.9f, 0.25f, 2.0f));
    btCompoundShape chassis;
    // The compound shape lifts the box by 0.4 m relative to the body's origin, as box->center does
    // in BuildScene.
    chassis.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.4f, 0)), &chassisBox);
    btVector3 inertia;
    chassis.calculateLocalInertia(1500.0f, inertia);
    btDefaultVehicleRaycaster raycaster(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 40000.0f / 375.0f;
    tuning.m_suspensionDamping = 1500.0f / 375.0f;
    tuning.m_suspensionCompression = 1500.0f / 375.0f;
    // In centimetres, equal to the suspensionDistance of 0.2 m.
    tuning.m_maxSuspensionTravelCm = 20.0f;
    tuning.m_maxSuspensionForce = 1e6f;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    for (int i = 0; i < count; ++i) {
        Vector3 p = Slot(i, count) + Vector3(0, 0.5f, 0);
        btRigidBody::btRigidBodyConstructionInfo info(1500.0f, nullptr, &chassis, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
        auto body = std::make_unique<btRigidBody>(info);
        // Does the job of neverSleep here.
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
        // Right, up and forward are the x, y and z axes, matching the wheel positions.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (const Vector3& at : kWheelAt)
            vehicle->addWheel(btVector3(at.x, at.y, at.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f,
                              0.35f, tuning, at.z > 0);
        world.addAction(vehicle.get());
        bodies.push_back(std::move(body));
        vehicles.push_back(std::move(vehicle));
    }
    float dt = Time::fixedDeltaTime();
    // Zero as the maximum of sub-steps makes Bullet advance by exactly one step of dt, with no
    // accumulated or split time.
    for (int i = 0; i < 100; ++i) world.stepSimulation(dt, 0, dt);
    for (auto _ : state) world.stepSimulation(dt, 0, dt);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["time_per_car"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The vectors are destroyed before the world, which holds only raw pointers, so everything is
    // taken out of it first.
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeCollisionObject(&ground);
}

}  // namespace

BENCHMARK(BM_WheelCarsStep)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBodiesStep)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRaycastVehicleStep)->Arg(100)->Unit(benchmark::kMicrosecond);

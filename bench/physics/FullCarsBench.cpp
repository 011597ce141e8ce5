// One fixed step of 100 whole cars (controller, four wheels, gearbox and clutch) from the
// shipped test car, driving slow circles on a flat triangle-mesh ground.
//
// The workload must not drift as the run goes on: each car holds a walking-pace speed on a
// tight circle inside its own square of the grid, so it never slides, lays no skid marks and
// meets no other car; one run measures the same steps as the next.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicMaterial.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarInputs.h"

using namespace engine;

namespace {

void FlatGround(std::vector<Vector3>& vertices, std::vector<int>& triangles) {
    constexpr float kHalf = 200.0f;
    constexpr int kCells = 64;
    float step = 2.0f * kHalf / kCells;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) vertices.push_back({-kHalf + x * step, 0.0f, -kHalf + z * step});
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            int a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, d, a, d, b});
        }
}

void BM_FullCarsStep(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    PlayerLoop::ResetAll();
    Log::SetConsole(false);
    Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    auto mesh = std::make_shared<PhysicsMesh>();
    FlatGround(mesh->vertices, mesh->triangles);
    auto* ground = GameObject::Create("Ground")->AddComponent<MeshCollider>();
    ground->set_sharedMesh(mesh);
    ground->sharedMaterial = Resources::Load<PhysicMaterial>("PhysicMaterials/Asphalt");

    GameObject* prefab = Resources::LoadPrefab("vehicle/Cars/TestCar");
    if (!prefab) {
        state.SkipWithError("no test car prefab");
        return;
    }
    int side = 1;
    while (side * side < count) ++side;
    struct Driven {
        TorvaCarControllerV* car;
        std::shared_ptr<TorvaCarInputs> inputs;
    };
    std::vector<Driven> cars;
    for (int i = 0; i < count; ++i) {
        Vector3 at((i % side - side / 2) * 20.0f + 5.0f, 0.05f, (i / side - side / 2) * 20.0f + 5.0f);
        GameObject* go = Instantiate(prefab, at, Quaternion::identity());
        Driven d{go->GetComponent<TorvaCarControllerV>(), std::make_shared<TorvaCarInputs>()};
        d.inputs->steerInput = 1.0f;
        d.car->inputs = d.inputs;
        cars.push_back(d);
    }
    // A speed hold: a little throttle below the target, a little brake above it.
    constexpr float kTargetKmh = 12.0f;
    auto step = [&] {
        for (Driven& d : cars) {
            const float error = kTargetKmh - d.car->speed;
            d.inputs->throttleInput = error > 0.0f ? std::min(0.3f, error * 0.05f) : 0.0f;
            d.inputs->brakeInput = error < -1.0f ? std::min(0.3f, -error * 0.05f) : 0.0f;
        }
        PlayerLoop::Step(1, Time::fixedDeltaTime());
    };
    for (int i = 0; i < 300; ++i) step();  // settle, get rolling and reach the held speed
    for (auto _ : state) step();
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["time_per_car"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    PlayerLoop::ResetAll();
}

}  // namespace

BENCHMARK(BM_FullCarsStep)->Arg(100)->Unit(benchmark::kMicrosecond);

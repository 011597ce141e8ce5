// Navigation query costs on a drive map of the size the game uses: a 400 m square ground with a
// grid of buildings, scattered low walls and a ramp up to a raised deck, built for a car-sized
// agent (radius 1 m). The map is made here in code.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"

using namespace engine;

namespace {

Matrix4x4 At(Vector3 p, float yaw = 0.0f) {
    return Matrix4x4::TRS(p, Quaternion::Euler(0, yaw, 0), Vector3::one());
}

std::vector<NavMeshBuildSource> DriveMap() {
    std::vector<NavMeshBuildSource> s;
    s.push_back(NavMeshBuildSource::Quad(At({0, 0, 0}), {400, 0, 400}));
    // Blocks of buildings with streets between them.
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j) {
            if (i == 0 && j == 0) continue;  // the square in the middle holds the deck
            s.push_back(NavMeshBuildSource::Box(At({i * 42.0f, 5, j * 42.0f}), {22, 10, 22}));
        }
    // Low walls at odd angles in the streets.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / float(1 << 24);
    };
    for (int k = 0; k < 60; ++k) {
        Vector3 p{next() * 380 - 190, 1, next() * 380 - 190};
        s.push_back(NavMeshBuildSource::Box(At(p, next() * 180), {8, 2, 1}));
    }
    // A deck 4 m up in the middle, reached by a ramp from the south.
    s.push_back(NavMeshBuildSource::Box(At({0, 2, 0}), {16, 4, 16}));
    NavMeshBuildSource ramp;
    ramp.vertices = {{-3, 4, -8}, {3, 4, -8}, {3, 0, -20}, {-3, 0, -20}};
    ramp.indices = {0, 1, 2, 0, 2, 3};
    s.push_back(ramp);
    return s;
}

NavMeshBuildSettings CarSettings() {
    NavMeshBuildSettings car;
    car.agentTypeID = 1;
    car.name = "Car";
    car.agentRadius = 1.0f;
    car.agentHeight = 1.5f;
    car.agentSlope = 30.0f;
    car.agentClimb = 0.4f;
    return car;
}

std::shared_ptr<NavMeshData> Map() {
    static std::shared_ptr<NavMeshData> map = NavMeshBuilder::BuildNavMeshData(CarSettings(), DriveMap());
    return map;
}

void Setup(benchmark::State& state) {
    PlayerLoop::ResetAll();
    if (!Map() || !NavMesh::AddNavMeshData(Map()).valid()) state.SkipWithError("map did not build");
}

// One path query from corner to corner, across the whole map.
void BM_NavPath(benchmark::State& state) {
    Setup(state);
    NavMeshPath path;
    for (auto _ : state) {
        bool found = NavMesh::CalculatePath({-195, 0, -195}, {195, 0, 195}, NavMesh::AllAreas, path);
        benchmark::DoNotOptimize(found);
    }
    if (path.status() != NavMeshPathStatus::PathComplete) state.SkipWithError("no complete path");
    state.counters["corners"] = static_cast<double>(path.corners().size());
    state.counters["length_m"] = path.length();
    PlayerLoop::ResetAll();
}
BENCHMARK(BM_NavPath)->Unit(benchmark::kMicrosecond);

// One path up the ramp onto the deck from a street corner.
void BM_NavPathToDeck(benchmark::State& state) {
    Setup(state);
    NavMeshPath path;
    for (auto _ : state)
        benchmark::DoNotOptimize(NavMesh::CalculatePath({-150, 0, -150}, {0, 4, 0}, NavMesh::AllAreas, path));
    if (path.status() != NavMeshPathStatus::PathComplete) state.SkipWithError("no complete path");
    PlayerLoop::ResetAll();
}
BENCHMARK(BM_NavPathToDeck)->Unit(benchmark::kMicrosecond);

// The nearest mesh point within 15 m of a point in the air (a random roaming target).
void BM_NavSamplePosition(benchmark::State& state) {
    Setup(state);
    NavMeshHit hit;
    const int walkable = NavMesh::GetAreaMask("Walkable");
    for (auto _ : state) benchmark::DoNotOptimize(NavMesh::SamplePosition({30, 6, 30}, hit, 15.0f, walkable));
    if (!hit.hit) state.SkipWithError("nothing found");
    PlayerLoop::ResetAll();
}
BENCHMARK(BM_NavSamplePosition)->Unit(benchmark::kMicrosecond);

// Building the whole map (the content step's cost per agent type).
void BM_NavBuildDriveMap(benchmark::State& state) {
    auto sources = DriveMap();
    for (auto _ : state) benchmark::DoNotOptimize(NavMeshBuilder::BuildNavMeshData(CarSettings(), sources));
}
BENCHMARK(BM_NavBuildDriveMap)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

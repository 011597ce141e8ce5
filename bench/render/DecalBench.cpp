// Re-cutting every decal of a car at once (what applying a saved look does): N projectors
// around a 20,000-triangle body, each removed, cut again as the last one, offset, and the
// merged mesh rebuilt.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/render/DecalRoot.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

// An ellipsoid body of cols x rows x 2 triangles.
std::shared_ptr<Mesh> Body(int cols, int rows) {
    auto m = std::make_shared<Mesh>();
    // Both loops include their end, so the last column repeats the first at the seam and each row
    // has cols + 1 vertices. With 100 by 100 that is 10,201 vertices.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            float theta = static_cast<float>(c) / static_cast<float>(cols) * 6.2831853f;
            float phi = static_cast<float>(r) / static_cast<float>(rows) * 3.1415926f;
            Vector3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            // The unit-sphere point is stretched to half-axes of 0.9, 0.6 and 2.2 m, while the
            // normal stored next is the sphere's own.
            m->vertices.push_back(Vector3(n.x * 0.9f, n.y * 0.6f, n.z * 2.2f));
            m->normals.push_back(n);
        }
    std::vector<std::uint32_t> tris;
    auto at = [&](int c, int r) { return static_cast<std::uint32_t>(r * (cols + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Each cell gives two triangles. In the first and last rows one of them has its
            // corners meet at the pole and covers practically no area, but it still counts towards
            // the total.
            tris.insert(tris.end(), {at(c, r), at(c + 1, r), at(c + 1, r + 1)});
            tris.insert(tris.end(), {at(c, r), at(c + 1, r + 1), at(c, r + 1)});
        }
    m->SetTriangles(tris, 0);
    return m;
}

void BM_DecalRebuild(benchmark::State& state) {
    PlayerLoop::ResetAll();
    const int decals = static_cast<int>(state.range(0));
    GameObject* car = GameObject::Create("Car");
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetParent(car->transform(), false);
    body->AddComponent<MeshFilter>()->sharedMesh = Body(100, 100);  // 20,000 triangles
    body->AddComponent<MeshRenderer>();
    GameObject* rootGo = GameObject::Create("Decals");
    rootGo->transform()->SetParent(car->transform(), false);
    auto* root = rootGo->AddComponent<DecalRoot>();
    // The target is registered before any projector is updated, so the first cut already has the
    // body to work on.
    root->targets.push_back(body);
    std::vector<DecalProjector*> projectors;
    for (int i = 0; i < decals; ++i) {
        GameObject* go = GameObject::Create("Decal " + std::to_string(i));
        go->transform()->SetParent(rootGo->transform(), false);
        auto* p = go->AddComponent<DecalProjector>();
        // Around the body at mid height, each looking in at it from 1.5 m out.
        float a = static_cast<float>(i) / static_cast<float>(decals) * 6.2831853f;
        // The sideways direction follows the body's longer z axis. For i = 0, out is (1, 0.25, 0)
        // and hit is (0.9, 0.15, 0), which puts the projector near (2.36, 0.51, 0), turned back
        // towards hit.
        Vector3 out(std::cos(a), 0.25f, std::sin(a) * 2.0f);
        Vector3 hit(std::cos(a) * 0.9f, 0.15f, std::sin(a) * 2.2f);
        go->transform()->set_rotation(DecalProjector::RotationFrom(-out.normalized(), Vector3::up()));
        go->transform()->set_position(hit + out.normalized() * 1.5f);
        go->transform()->set_localScale({0.5f, 3.0f, 0.4f});
        projectors.push_back(p);
    }
    // This untimed pass makes the first cuts, so the loop below measures only cutting again.
    for (DecalProjector* p : projectors) root->UpdateProjector(p);
    for (auto _ : state) {
        for (DecalProjector* p : projectors) root->UpdateProjector(p);
        // Asking for the merged mesh inside the loop keeps its cost in the measured time.
        benchmark::DoNotOptimize(root->renderMesh()->vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(root->decalMesh().TriangleCount());
    PlayerLoop::ResetAll();
}
BENCHMARK(BM_DecalRebuild)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main for the benchmark program, so an executable can contain it only once; the
// benchmarks linked in register themselves through their BENCHMARK lines.
BENCHMARK_MAIN();

// Frame cost of many components with a frame step, and the cost of copying a prefab.
#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

// Two benchmarks share these component types. One times whole frames over many Spinner components,
// whose Update advances an angle. The other times Instantiate on a tree of objects carrying a
// Spinner and a Holder, whose target points back at the tree's root. Both reset the player loop on
// entry and on exit, so objects from one run don't stay behind for the next.
class Spinner : public Component {
    ENGINE_COMPONENT(Spinner)
public:
    float angle = 0.0f;
    float speed = 90.0f;
    ENGINE_FIELDS(angle, speed)
    void Update() override { angle += speed * 0.016f; }
};

class Holder : public Component {
    ENGINE_COMPONENT(Holder)
public:
    Ref<Transform> target;
    int count = 3;
    ENGINE_FIELDS(target, count)
};

void BM_FrameComponents(benchmark::State& state) {
    PlayerLoop::ResetAll();
    const int n = static_cast<int>(state.range(0));
    // Components are added ten to an object, so n should be a multiple of ten: 10000 gives 1000
    // objects, while 10005 would build the same 1000 yet count 10005 items.
    for (int i = 0; i < n / 10; ++i) {
        GameObject* go = GameObject::Create("o");
        for (int k = 0; k < 10; ++k) go->AddComponent<Spinner>();
    }
    PlayerLoop::Step(2);
    for (auto _ : state) PlayerLoop::Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
    PlayerLoop::ResetAll();
}
BENCHMARK(BM_FrameComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_InstantiatePrefab(benchmark::State& state) {
    PlayerLoop::ResetAll();
    const int n = static_cast<int>(state.range(0));
    GameObject* root = GameObject::Create("Prefab");
    root->SetActive(false);
    Transform* parent = root->transform();
    for (int i = 1; i < n; ++i) {
        GameObject* go = GameObject::Create("Part" + std::to_string(i));
        // Parts form chains under the root: 1 to 4 hang one below another, then 5 goes back to the
        // root and starts the chain 5 to 9.
        go->transform()->SetParent(i % 5 == 0 ? root->transform() : parent, false);
        go->transform()->set_localPosition({1, 0, 0});
        go->AddComponent<Spinner>();
        go->AddComponent<Holder>()->target = root->transform();
        parent = go->transform();
    }
    std::vector<GameObject*> made;
    for (auto _ : state) {
        GameObject* copy = Instantiate(root);
        benchmark::DoNotOptimize(copy);
        made.push_back(copy);
        // Copies are destroyed in batches of 200 with the clock stopped, so they don't pile up and
        // their removal isn't timed.
        if (made.size() >= 200) {
            state.PauseTiming();
            for (GameObject* g : made) Object::DestroyImmediate(g);
            made.clear();
            state.ResumeTiming();
        }
    }
    PlayerLoop::ResetAll();
}
BENCHMARK(BM_InstantiatePrefab)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

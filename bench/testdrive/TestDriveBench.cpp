// One headless frame of the test drive: the test map, the director with its camera rig
// following the player's car, and in all `range(0)` cars, each on its own scripted inputs.
// Frames of 0.02 s, so every frame holds exactly one physics step.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/cargame/TestDriveDirector.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarInputs.h"
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"

using namespace engine;

namespace {

constexpr float kFrame = 0.02f;

// Weaving circles: throttle held, the steering swung from side to side every few seconds.
std::vector<TorvaCarScriptedDrive::Sample> WeavingScript() {
    std::vector<TorvaCarScriptedDrive::Sample> s;
    for (int i = 0; i < 40; ++i) {
        TorvaCarScriptedDrive::Sample x;
        x.t = i * 3.0f;
        x.throttle = 0.5f;
        x.steer = (i % 2 == 0) ? 0.8f : -0.8f;
        x.handbrake = (i % 7 == 6) ? 1.0f : 0.0f;
        s.push_back(x);
    }
    return s;
}

void BM_TestDriveFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    PlayerLoop::ResetAll();
    Log::SetConsole(false);
    PlayerPrefs::OpenInMemory();
    Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    Time::set_fixedDeltaTime(kFrame);
    TestDriveDirector::Install();
    if (!SceneManager::LoadScene(TestDriveDirector::kSceneName) || !TestDriveDirector::Instance()) {
        state.SkipWithError("the test drive map did not load");
        return;
    }
    GameObject* prefab = Resources::LoadPrefab("vehicle/Cars/TestCar");
    if (!prefab) {
        state.SkipWithError("no test car prefab");
        return;
    }
    const auto script = WeavingScript();
    TestDriveDirector::Instance()->SetScript(script);
    // The other cars in a grid south of the start (asphalt, some on gravel), clear of the ramp.
    std::vector<Ref<TorvaCarControllerV>> others;
    for (int i = 1; i < count; ++i) {
        const int col = (i - 1) % 6, row = (i - 1) / 6;
        Vector3 at(-100.0f + col * 40.0f, 0.05f, -20.0f - row * 25.0f);
        GameObject* go = Instantiate(prefab, at, Quaternion::Euler(0.0f, i * 37.0f, 0.0f));
        others.push_back(go->GetComponent<TorvaCarControllerV>());
    }
    auto frame = [&](int f) {
        for (size_t i = 0; i < others.size(); ++i) {
            TorvaCarControllerV* car = others[i].get();
            if (!car) continue;
            // Each car runs the script from its own point, so they never move in step.
            const float t = f * kFrame + static_cast<float>(i) * 0.7f;
            auto in = std::make_shared<TorvaCarInputs>();
            if (const auto* s = TorvaCarScriptedDrive::At(script, t)) {
                in->throttleInput = s->throttle;
                in->steerInput = s->steer;
                in->handbrakeInput = s->handbrake;
            }
            car->inputs = std::move(in);
        }
        PlayerLoop::Step(1, kFrame);
    };
    int f = 0;
    for (; f < 100; ++f) frame(f);  // settle on the wheels and get rolling
    for (auto _ : state) frame(f++);
    state.SetItemsProcessed(state.iterations());
    PlayerLoop::ResetAll();
}

}  // namespace

BENCHMARK(BM_TestDriveFrame)->Arg(30)->Unit(benchmark::kMillisecond);

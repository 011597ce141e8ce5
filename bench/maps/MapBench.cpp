// BM_LoadMap/<Scene>: a map loaded from its files (nothing cached) and its first frame, headless,
// as "Gameplay" loads it beside itself.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace {

// Times loading one scene by name plus one 0.02 s frame after it. Each pass first resets the
// player loop and then the resources with the clock stopped, so tearing down the previous map
// isn't counted. A scene that can't be loaded marks the run as an error and ends it.
void BM_LoadMap(benchmark::State& state, const std::string& scene) {
    engine::Application::set_platform(engine::RuntimePlatform::Headless);
    engine::PlayerPrefs::OpenInMemory();
    for (auto _ : state) {
        state.PauseTiming();
        engine::PlayerLoop::ResetAll();
        engine::Resources::Reset();
        state.ResumeTiming();
        if (!engine::SceneManager::LoadScene(scene)) {
            state.SkipWithError(("no scene " + scene).c_str());
            return;
        }
        engine::PlayerLoop::Frame(0.02f);
    }
    engine::PlayerLoop::ResetAll();
}

// The second argument only labels the run; the string after it is what LoadScene receives.
BENCHMARK_CAPTURE(BM_LoadMap, City, std::string("City"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMap, Highway, std::string("Highway"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMap, Circuit, std::string("Circuit"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMap, KingArena, std::string("KingArena"))->Unit(benchmark::kMillisecond);

}  // namespace

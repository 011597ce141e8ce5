/*
 * Drives a frame by advancing the clocks in TimeState and then calling Runtime steps, coroutines
 * and registered systems in a fixed order. The systems, the reset hooks and the in-frame and quit
 * flags live in one static LoopState. Step and StepSeconds only repeat Frame. Quit hooks run after
 * a frame has finished and at most once until ResetAll, which runs the areas' own hooks before
 * tearing down the core state.
 */
#include "engine/core/PlayerLoop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TimeState.h"

namespace engine {

void ProcessSceneJobs();
void MarkApplicationQuitting();

namespace {

struct System {
    int token;
    LoopPhase phase;
    std::string name;
    std::function<void()> run;
    int order;
};

struct LoopState {
    std::vector<System> systems;
    int nextToken = 1;
    bool inFrame = false;
    bool quitHooksRan = false;
    std::vector<std::function<void()>> resetHooks;
};

LoopState& L() {
    static LoopState s;
    return s;
}

void RunPhase(LoopPhase phase) {
    // Systems may add or remove systems while they run: walk a copy.
    std::vector<System*> list;
    for (auto& s : L().systems)
        if (s.phase == phase) list.push_back(&s);
    if (list.empty()) return;
    // The pointers in list go stale as soon as the systems vector changes, so values are copied
    // before the first one runs. A system removed during the phase still gets its turn in this
    // pass, and one added waits for the phase's next pass.
    auto copy = std::vector<System>();
    copy.reserve(list.size());
    for (auto* s : list) copy.push_back(*s);
    for (auto& s : copy) {
        try {
            s.run();
        } catch (const std::exception& e) {
            Log::Error("[PlayerLoop] system " + s.name + " threw: " + e.what());
        }
    }
}

}  // namespace

int PlayerLoop::AddSystem(LoopPhase phase, std::string name, std::function<void()> run, int order) {
    auto& l = L();
    int token = l.nextToken++;
    l.systems.push_back({token, phase, std::move(name), std::move(run), order});
    // The stable sort keeps systems of equal order in the order they were added.
    std::stable_sort(l.systems.begin(), l.systems.end(),
                     [](const System& a, const System& b) { return a.order < b.order; });
    return token;
}

void PlayerLoop::RemoveSystem(int token) {
    auto& s = L().systems;
    s.erase(std::remove_if(s.begin(), s.end(), [token](const System& x) { return x.token == token; }), s.end());
}

bool PlayerLoop::inFrame() { return L().inFrame; }

void PlayerLoop::Frame(float unscaledDelta) {
    auto& l = L();
    auto& t = TimeState::Get();
    auto& rt = Runtime::Get();
    // A NaN, infinite or negative delta would spoil the running clocks for good, so it counts as a
    // frame of no time.
    if (!std::isfinite(unscaledDelta) || unscaledDelta < 0.0f) unscaledDelta = 0.0f;
    l.inFrame = true;

    t.unscaledDelta = unscaledDelta;
    // The cap is applied before the scale, and to game time alone. With maxDelta 0.1 and timeScale
    // 0.5, a 0.3 s frame moves time by 0.05 and unscaledTime by 0.3.
    t.delta = std::min(unscaledDelta, t.maxDelta) * t.timeScale;
    // The first frame sets the value outright; later ones move it a fifth of the way to the new
    // delta, so 0.02 followed by 0.03 gives 0.022.
    t.smoothDelta = t.frameCount == 0 ? t.delta : t.smoothDelta + (t.delta - t.smoothDelta) * 0.2f;
    t.time += t.delta;
    t.unscaledTime += unscaledDelta;
    t.realtime += unscaledDelta;
    ++t.frameCount;

    MainThread::RunPending();
    RunPhase(LoopPhase::EarlyFrame);
    rt.RunPendingStarts();

    // Fixed steps catch up with scaled time.
    while (t.fixedTime + t.fixedDelta <= t.time + 1e-9) {
        // The 1e-9 in the test admits a step that is due but for rounding. With fixedDelta 0.02
        // and time 0.05 ahead, two steps run and 0.01 is left for later frames.
        t.fixedTime += t.fixedDelta;
        t.inFixed = true;
        rt.RunStep(0);
        RunPhase(LoopPhase::FixedPhysics);
        Coroutines::RunFixedUpdate();
        t.inFixed = false;
        // Objects made during this step get their Start before the next fixed step.
        rt.RunPendingStarts();
    }

    rt.RunPendingStarts();
    rt.RunStep(1);
    Coroutines::RunFrame();
    RunPhase(LoopPhase::AfterUpdate);
    rt.RunStep(2);
    RunPhase(LoopPhase::AfterLate);
    // Destroys and scene jobs come before Render, so rendering systems see the scene after both.
    rt.ProcessDestroys();
    ProcessSceneJobs();
    RunPhase(LoopPhase::Render);
    Coroutines::RunEndOfFrame();
    RunPhase(LoopPhase::EndOfFrame);
    l.inFrame = false;

    if (Application::quitRequested() && !l.quitHooksRan) RunQuitHooks();
}

void PlayerLoop::Step(int frames, float delta) {
    for (int i = 0; i < frames; ++i) Frame(delta);
}

void PlayerLoop::StepSeconds(float seconds, float delta) {
    if (delta <= 0.0f) return;
    // Rounds up, so 0.05 s at 0.02 takes three frames. The small slack keeps a quotient like
    // 60.00001 from costing a 61st frame.
    int frames = static_cast<int>(std::ceil(seconds / delta - 1e-4f));
    Step(frames, delta);
}

void PlayerLoop::RunQuitHooks() {
    auto& l = L();
    if (l.quitHooksRan) return;
    // Set before the hooks run, so a hook that calls back in here returns at once.
    l.quitHooksRan = true;
    MarkApplicationQuitting();
    Application::quitting.Invoke();
    auto objects = Runtime::Get().objects();
    // Held as Ref because one component's hook may destroy another, which then reads as null below
    // and is skipped.
    std::vector<Ref<Component>> comps;
    for (GameObject* go : objects)
        if (go->activeInHierarchy())
            for (Component* c : go->components()) comps.emplace_back(c);
    for (auto& r : comps)
        if (Component* c = r.get()) {
            try {
                c->OnApplicationQuit();
            } catch (const std::exception& e) {
                Log::Error(std::string("[") + c->typeName() + "] OnApplicationQuit threw: " + e.what());
            }
        }
}

void PlayerLoop::AddResetHook(std::function<void()> hook) { L().resetHooks.push_back(std::move(hook)); }

void PlayerLoop::ResetAll() {
    auto& l = L();
    // Areas first, while the objects they know still exist.
    // A hook may register another (an area first used during a reset): walk by index, on copies.
    for (size_t i = 0; i < l.resetHooks.size(); ++i) {
        // Copied because a hook that registers another may reallocate the vector while it is still
        // running.
        auto hook = l.resetHooks[i];
        hook();
    }
    Coroutines::Reset();
    Runtime::Get().ResetAll();
    Resources::Reset();
    SceneManager::Reset();
    Application::Reset();
    LayerMask::Reset();
    MainThread::Reset();
    Time::Reset();
    l.quitHooksRan = false;
    l.inFrame = false;
}

}  // namespace engine

#pragma once
// The frame loop. One frame, in order:
//   posted main-thread actions, early systems (input), pending Start hooks,
//   as many fixed steps as the accumulated time asks (each: every FixedUpdate, the physics
//   systems, then routines waiting for the fixed step),
//   pending Start hooks, every Update, timed routines, after-update systems, every LateUpdate,
//   late systems, deferred destroys and scene loads, rendering, routines waiting for the end
//   of the frame.
// Engine areas (physics, input, audio, rendering, UI, networking) plug in as systems.
#include <functional>
#include <string>

namespace engine {

enum class LoopPhase {
    EarlyFrame,    // start of the frame: input, network polling
    FixedPhysics,  // inside each fixed step, after every FixedUpdate: wheels, bodies, contacts
    AfterUpdate,   // after Update and routines: tweens, animation
    AfterLate,     // after LateUpdate: audio listener, UI layout
    Render,        // after deferred destroys
    EndOfFrame,    // the very end
};

class PlayerLoop {
public:
    // Adds a system to a phase; lower order runs first. Returns a token for RemoveSystem.
    static int AddSystem(LoopPhase phase, std::string name, std::function<void()> run, int order = 0);
    static void RemoveSystem(int token);

    // Runs one frame of `unscaledDelta` seconds of real time.
    static void Frame(float unscaledDelta);
    // The headless runner: `frames` frames of `delta` seconds each, no sleeping.
    static void Step(int frames = 1, float delta = 1.0f / 60.0f);
    // Frames of `delta` until `seconds` of real time have passed.
    static void StepSeconds(float seconds, float delta = 1.0f / 60.0f);
    static bool inFrame();

    // Runs OnApplicationQuit hooks once (the loop calls it when Application::Quit was asked).
    static void RunQuitHooks();

    // Destroys every object and scene, clears routines, time, events and systems' state
    // registered with AddResetHook: each test starts clean.
    static void ResetAll();
    // Engine areas clear their own globals here.
    static void AddResetHook(std::function<void()> hook);
};

}  // namespace engine

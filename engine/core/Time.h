#pragma once
// Frame and fixed-step time. The frame loop advances it; tests step it by hand through the
// headless runner. Inside a fixed step, deltaTime reads as the fixed step.
#include <cstdint>

namespace engine {

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void set_fixedDeltaTime(float seconds);
    static float fixedUnscaledDeltaTime() { return fixedDeltaTime(); }
    static float timeScale();
    static void set_timeScale(float scale);
    static float maximumDeltaTime();
    static void set_maximumDeltaTime(float seconds);
    // Scaled time since start (at the start of the current frame, or of the fixed step inside one).
    static float time();
    static double timeAsDouble();
    static float fixedTime();
    static float unscaledTime();
    static double unscaledTimeAsDouble();
    // Unscaled time since start, as the runner's clock reads it now.
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static int frameCount();
    static bool inFixedTimeStep();
    static float smoothDeltaTime();

    // For the loop and tests.
    static void Reset();
};

}  // namespace engine

#pragma once
// Internal: the clock the frame loop advances.
namespace engine {

struct TimeState {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float smoothDelta = 0.0f;
    float fixedDelta = 0.02f;
    float timeScale = 1.0f;
    float maxDelta = 1.0f / 3.0f;
    double time = 0.0;
    double fixedTime = 0.0;
    double unscaledTime = 0.0;
    double realtime = 0.0;
    int frameCount = 0;
    bool inFixed = false;
    static TimeState& Get();
};

}  // namespace engine

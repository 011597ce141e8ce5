/*
 * Serves time queries and settings from one shared TimeState that the loop advances. Setters
 * filter their input before storing it, and getters choose between frame and fixed-step values by
 * the `inFixed` flag.
 */
#include "engine/core/Time.h"

#include "engine/core/TimeState.h"

namespace engine {

TimeState& TimeState::Get() {
    // Built on first use, so code running during static initialisation can already ask for the
    // time.
    static TimeState s;
    return s;
}

float Time::deltaTime() {
    auto& s = TimeState::Get();
    return s.inFixed ? s.fixedDelta : s.delta;
}
float Time::unscaledDeltaTime() { return TimeState::Get().unscaledDelta; }
float Time::fixedDeltaTime() { return TimeState::Get().fixedDelta; }
void Time::set_fixedDeltaTime(float seconds) {
    // Zero, negative and tiny steps are ignored and the old step stays.
    if (seconds > 0.0001f) TimeState::Get().fixedDelta = seconds;
}
float Time::timeScale() { return TimeState::Get().timeScale; }
// Negative scales become 0, which is kept as a valid value.
void Time::set_timeScale(float scale) { TimeState::Get().timeScale = scale < 0.0f ? 0.0f : scale; }
float Time::maximumDeltaTime() { return TimeState::Get().maxDelta; }
void Time::set_maximumDeltaTime(float seconds) {
    if (seconds > 0.0f) TimeState::Get().maxDelta = seconds;
}
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
    auto& s = TimeState::Get();
    return s.inFixed ? s.fixedTime : s.time;
}
float Time::fixedTime() { return static_cast<float>(TimeState::Get().fixedTime); }
float Time::unscaledTime() { return static_cast<float>(TimeState::Get().unscaledTime); }
double Time::unscaledTimeAsDouble() { return TimeState::Get().unscaledTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(TimeState::Get().realtime); }
double Time::realtimeSinceStartupAsDouble() { return TimeState::Get().realtime; }
int Time::frameCount() { return TimeState::Get().frameCount; }
bool Time::inFixedTimeStep() { return TimeState::Get().inFixed; }
float Time::smoothDeltaTime() { return TimeState::Get().smoothDelta; }
// Also puts the settings back to their defaults: fixed step 0.02, scale 1.
void Time::Reset() { TimeState::Get() = TimeState(); }

}  // namespace engine

/*
 * Turns the held state of a touch button into an axis value. Without a sensitivity the value is
 * written when the held state changes; with one, Update moves it a step each frame. The axis name
 * is copied at enable, so a later change of axisName does not split registering from
 * unregistering.
 */
#include "engine/ui/TouchAxisButton.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/TouchControls.h"

namespace engine {

void TouchAxisButton::OnEnable() {
    TouchButton::OnEnable();
    registeredAxis_ = axisName;
    if (registeredAxis_.empty()) return;
    TouchControls::RegisterAxis(registeredAxis_);
    Write(releasedValue);
}

void TouchAxisButton::OnDisable() {
    TouchButton::OnDisable();  // lets go, which writes the released value
    if (!registeredAxis_.empty()) TouchControls::UnregisterAxis(registeredAxis_);
    registeredAxis_.clear();
}

void TouchAxisButton::OnHeldChanged(bool) {
    if (!(sensitivity > 0.0f)) Write(target());
}

void TouchAxisButton::Update() {
    TouchButton::Update();
    if (!(sensitivity > 0.0f)) return;
    const float goal = target();
    if (!std::isfinite(goal)) return;
    // With sensitivity 2 and a 0.1 s frame the step is 0.2, so 0 reaches 1 in five frames; min and
    // max stop it from overshooting.
    const float step = sensitivity * Time::unscaledDeltaTime();
    const float v = std::isfinite(value_) ? value_ : goal;
    Write(v < goal ? std::min(goal, v + step) : std::max(goal, v - step));
}

void TouchAxisButton::Write(float v) {
    value_ = std::isfinite(v) ? v : 0.0f;
    if (!registeredAxis_.empty()) TouchControls::SetAxis(registeredAxis_, value_);
}

}  // namespace engine

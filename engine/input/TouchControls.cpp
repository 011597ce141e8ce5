/*
 * Keeps the named on-screen buttons and axes in one shared state. Presses, releases and drag
 * deltas are only queued when reported; Settle turns them into the values that the getters read,
 * then notifies the listeners. BeginFrame first clears what lasted one frame and then settles, and
 * further Settle calls in the same frame add to that result. SetAxis bypasses the queue and shows
 * at once.
 */
#include "engine/input/TouchControls.h"

#include <cmath>
#include <map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

struct Button {
    int registrations = 0;
    // Counts settled presses only, so it changes in Settle and not in Press or Release.
    int pressCount = 0;  // presses not yet released (several widgets may share a name)
    bool held = false;
    bool down = false;
    bool up = false;
};

struct Change {
    std::string name;
    bool press;
};

struct Axis {
    int registrations = 0;  // several widgets (and readers) may register one axis
    float value = 0.0f;
    bool perFrame = false;  // a touch pad's: drag deltas, 0 in a frame without any
    float pending = 0.0f;   // deltas not yet settled
};

struct State {
    // The transparent comparer lets find take a string_view without building a std::string.
    std::map<std::string, Button, std::less<>> buttons;
    std::map<std::string, Axis, std::less<>> axes;
    std::vector<Change> pending;
    Event<const std::string&> pressed;
    Event<const std::string&> released;
};

State& S() {
    static State s;
    return s;
}

// The pointer stays valid while other buttons come and go, as map nodes don't move, but not once
// this button is erased.
Button* Find(std::string_view name) {
    auto it = S().buttons.find(name);
    return it == S().buttons.end() ? nullptr : &it->second;
}

}  // namespace

void TouchControls::RegisterButton(std::string_view name) {
    Input::EnsureRegistered();
    auto& b = S().buttons[std::string(name)];
    ++b.registrations;
}

void TouchControls::UnregisterButton(std::string_view name) {
    Button* b = Find(name);
    if (!b) return;
    // Erasing drops the press count and flags as well, and Settle skips changes still queued for
    // the name.
    if (--b->registrations <= 0) S().buttons.erase(S().buttons.find(name));
}

bool TouchControls::HasButton(std::string_view name) {
    return Find(name) != nullptr;
}

void TouchControls::Press(std::string_view name) {
    Input::EnsureRegistered();
    // The button is created right away, not at the settle point, so that a Release in the same
    // frame finds it and is queued too.
    if (!Find(name)) S().buttons[std::string(name)].registrations = 1;
    S().pending.push_back({std::string(name), true});
}

void TouchControls::Release(std::string_view name) {
    if (!Find(name)) return;
    S().pending.push_back({std::string(name), false});
}

bool TouchControls::GetButton(std::string_view name) {
    Button* b = Find(name);
    return b && b->held;
}
bool TouchControls::GetButtonDown(std::string_view name) {
    Button* b = Find(name);
    return b && b->down;
}
bool TouchControls::GetButtonUp(std::string_view name) {
    Button* b = Find(name);
    return b && b->up;
}

void TouchControls::RegisterAxis(std::string_view name) {
    Input::EnsureRegistered();
    ++S().axes.try_emplace(std::string(name)).first->second.registrations;
}
void TouchControls::UnregisterAxis(std::string_view name) {
    auto it = S().axes.find(name);
    if (it != S().axes.end() && --it->second.registrations <= 0) S().axes.erase(it);
}
bool TouchControls::HasAxis(std::string_view name) {
    return S().axes.find(name) != S().axes.end();
}
void TouchControls::SetAxis(std::string_view name, float value) {
    Input::EnsureRegistered();
    auto it = S().axes.find(name);
    if (it == S().axes.end()) it = S().axes.emplace(std::string(name), Axis{}).first;
    it->second.value = value;
}
float TouchControls::GetAxis(std::string_view name) {
    auto it = S().axes.find(name);
    return it == S().axes.end() ? 0.0f : it->second.value;
}
void TouchControls::AddAxisDelta(std::string_view name, float delta) {
    Input::EnsureRegistered();
    auto it = S().axes.find(name);
    if (it == S().axes.end()) it = S().axes.emplace(std::string(name), Axis{}).first;
    // Stays set for as long as the axis exists, so from now on BeginFrame zeroes its value,
    // including one written by SetAxis.
    it->second.perFrame = true;
    // A single NaN or infinity would spoil the whole frame's sum, so it is left out.
    if (std::isfinite(delta)) it->second.pending += delta;
}

Event<const std::string&>& TouchControls::buttonPressed() {
    return S().pressed;
}
Event<const std::string&>& TouchControls::buttonReleased() {
    return S().released;
}

void TouchControls::BeginFrame() {
    State& s = S();
    // Must come before Settle, which sets these flags again for the changes it applies.
    for (auto& [_, b] : s.buttons) b.down = b.up = false;
    for (auto& [_, a] : s.axes)
        if (a.perFrame) a.value = 0.0f;
    Settle();
}

void TouchControls::Settle() {
    State& s = S();
    for (auto& [_, a] : s.axes) {
        if (!a.perFrame) continue;
        // Adds rather than assigns because a frame can settle more than once: deltas of 2 at the
        // input step and 3 after the pointer step read as 5.
        a.value += a.pending;
        a.pending = 0.0f;
    }
    // Taking the queue out first means that a Press or Release made by a listener waits for the
    // next settle point.
    auto pending = std::move(s.pending);
    s.pending.clear();
    // Holds its own copies of the names, so a listener may unregister the button it is being told
    // about.
    std::vector<std::pair<std::string, bool>> notices;
    for (auto& c : pending) {
        Button* b = Find(c.name);
        if (!b) continue;  // unregistered meanwhile
        if (c.press) {
            // Only the first of overlapping presses counts as going down. A press and release
            // queued together take the count 0, 1, 0 and leave down and up both true with held
            // false, so a quick tap is still seen.
            if (b->pressCount++ == 0) {
                b->held = true;
                b->down = true;
                notices.emplace_back(c.name, true);
            }
        } else if (b->pressCount > 0) {
            // Reached only with a press outstanding, so a stray release can't make the count
            // negative.
            if (--b->pressCount == 0) {
                b->held = false;
                b->up = true;
                notices.emplace_back(c.name, false);
            }
        }
    }
    // Listeners run after the state is settled, so they read what this frame reads.
    for (auto& [name, press] : notices) (press ? s.pressed : s.released).Invoke(name);
}

// Registrations go too, so widgets have to register again afterwards.
void TouchControls::Reset() {
    State& s = S();
    s.buttons.clear();
    s.axes.clear();
    s.pending.clear();
    s.pressed.Clear();
    s.released.Clear();
}

}  // namespace engine

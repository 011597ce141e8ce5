#pragma once
// The registry of on-screen controls: named buttons (held, pressed this frame, released this
// frame, with press and release events) and named axes written by on-screen joysticks and
// touch pads. The widgets live in the UI; game code only reads by name:
//
//   if (engine::TouchControls::GetButton("Gas")) throttle += 1;
//   if (engine::TouchControls::HasAxis("TouchPad-X")) yaw += engine::TouchControls::GetAxis("TouchPad-X");
//
// Presses and releases take effect at the next settle point, so "pressed this frame" holds for
// one whole frame: the UI's pointer step of a frame settles right after it (its presses count in
// that frame, as keys do), and whatever is reported between frames settles at the next input step.
//
// Touch pads write per-frame axes: the drag deltas added up to a settle point are the axis's
// value for that frame, and a frame with no drag reads 0.
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

class TouchControls {
public:
    // Buttons. Several widgets may share a name: the button is held while any of them is.
    static void RegisterButton(std::string_view name);
    static void UnregisterButton(std::string_view name);
    static bool HasButton(std::string_view name);
    // A widget reports a press or release of the named button (registering it if new).
    static void Press(std::string_view name);
    static void Release(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);

    // Axes: the value holds until written again; an unregistered axis reads 0. Registrations
    // count: the axis goes when the last one is undone (writing a new axis registers it once).
    static void RegisterAxis(std::string_view name);
    static void UnregisterAxis(std::string_view name);
    static bool HasAxis(std::string_view name);
    static void SetAxis(std::string_view name, float value);  // registers when new
    static float GetAxis(std::string_view name);
    // A share of a per-frame axis (registering it if new; a held axis becomes per-frame).
    static void AddAxisDelta(std::string_view name, float delta);

    // Called with the button's name when a press or release takes effect.
    static Event<const std::string&>& buttonPressed();
    static Event<const std::string&>& buttonReleased();

    // The input step (Input::BeginFrame calls it): clears the frame's flags, then settles.
    static void BeginFrame();
    // Applies the presses, releases and drag deltas reported since the last settle point
    // (the loop calls it after the UI's pointer step).
    static void Settle();
    static void Reset();
};

}  // namespace engine

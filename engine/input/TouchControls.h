#pragma once
// The registry of on-screen controls: named buttons (held, pressed this frame, released this
// frame, with press and release events) and named axes written by on-screen joysticks and
// touch pads. The widgets live in the UI; game code only reads by name:
//
//   if (engine::TouchControls::GetButton("Gas")) throttle += 1;
//   if (engine::TouchControls::HasAxis("TouchPad-X")) yaw += engine::TouchControls::GetAxis("TouchPad-X");
//
// Presses and releases take effect at the next input step (like keys), so "pressed this frame"
// holds for one whole frame whatever moment of the frame the finger came down.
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

    // Axes: the value holds until written again; an unregistered axis reads 0.
    static void RegisterAxis(std::string_view name);
    static void UnregisterAxis(std::string_view name);
    static bool HasAxis(std::string_view name);
    static void SetAxis(std::string_view name, float value);  // registers when new
    static float GetAxis(std::string_view name);

    // Called with the button's name when a press or release takes effect.
    static Event<const std::string&>& buttonPressed();
    static Event<const std::string&>& buttonReleased();

    // The input step (Input::BeginFrame calls it).
    static void BeginFrame();
    static void Reset();
};

}  // namespace engine

#pragma once
// Keyboard, mouse, touch, tilt and named axes, sampled once per frame at the start of the frame.
//
// State changes (from the window's event pump or from tests) are queued with the Feed*
// calls and take effect at the next frame's input step, so "went down this frame" is true for
// exactly one frame. Tests drive input like this:
//
//   engine::Input::FeedKey(engine::KeyCode::RightArrow, true);
//   engine::PlayerLoop::Step(1);   // GetKeyDown(RightArrow) true, GetAxisRaw("Horizontal") == 1
//
// Positions are in pixels with the origin at the bottom-left of the screen.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// One named axis of the input settings. Several entries may share a name: the one with the
// largest absolute value wins (so keys and a joystick can both drive "Horizontal").
struct InputAxis {
    enum class Type { KeyOrMouseButton, MouseMovement, MouseScroll };
    std::string name;
    Type type = Type::KeyOrMouseButton;
    KeyCode negative = KeyCode::None;
    KeyCode positive = KeyCode::None;
    KeyCode altNegative = KeyCode::None;
    KeyCode altPositive = KeyCode::None;
    float gravity = 3.0f;      // units per second back towards 0 when no key is held
    float sensitivity = 3.0f;  // units per second towards the target for keys; a scale for the mouse
    float dead = 0.001f;
    bool snap = true;  // jumps to 0 when the opposite key is pressed
    bool invert = false;
    int mouseAxis = 0;  // 0 x, 1 y (mouse movement and scroll)
};

class Input {
public:
    // Keys.
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(std::string_view keyName);
    static bool GetKeyDown(std::string_view keyName);
    static bool GetKeyUp(std::string_view keyName);
    static bool anyKey();
    static bool anyKeyDown();
    // Text typed this frame (UTF-8).
    static const std::string& inputString();

    // Mouse: buttons 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    static bool mousePresent();

    // Touches this frame. On a desktop the left mouse button acts as finger 0 while
    // simulateTouchWithMouse() is on.
    static int touchCount();
    static Touch GetTouch(int index);  // a default Touch when out of range
    static const std::vector<Touch>& touches();
    static bool touchSupported();
    static bool multiTouchEnabled();
    static void set_multiTouchEnabled(bool on);
    static bool simulateTouchWithMouse();
    static void set_simulateTouchWithMouse(bool on);

    // Named axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel") and
    // buttons ("Fire1", "Jump", "Submit", "Cancel"). An unknown name logs one error and reads 0.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static bool HasAxis(std::string_view name);
    // Replaces or adds axis entries; the defaults come back on Reset.
    static void SetAxes(std::vector<InputAxis> axes);
    static void AddAxis(InputAxis axis);
    static const std::vector<InputAxis>& axes();
    // Smoothed axes back to 0.
    static void ResetInputAxes();

    // Tilt in units of g, device lying flat face up reads (0, 0, -1). Without a sensor the
    // tilt keys (keypad 4/6/8/2) lean it instead.
    static Vector3 acceleration();
    static bool accelerometerPresent();
    // The back key: Escape on a desktop, the phone's back button.
    static bool GetBackKeyDown();

    // --- feeding (the window's event pump and tests) ---
    static void FeedKey(KeyCode key, bool down);
    static void FeedText(std::string_view utf8);
    static void FeedMouseButton(int button, bool down);
    static void FeedMousePosition(Vector2 pixels);
    static void FeedMouseMotion(Vector2 deltaPixels);  // relative motion for "Mouse X"/"Mouse Y"
    static void FeedScroll(Vector2 delta);
    // A finger went down, moved or lifted (pixels, origin bottom-left).
    static void FeedTouchDown(int fingerId, Vector2 position);
    static void FeedTouchMove(int fingerId, Vector2 position);
    static void FeedTouchUp(int fingerId, Vector2 position, bool canceled = false);
    static void FeedAcceleration(Vector3 g);  // also marks a sensor present
    static void set_touchSupported(bool on);

    // The input step: applies what was fed since the last step. Runs at the start of each
    // frame (registered with the loop on first use); tests without a loop may call it.
    static void BeginFrame(float unscaledDelta);
    // Registers the input step with the loop (idempotent; any Input call does it too).
    static void EnsureRegistered();
    static void Reset();
};

}  // namespace engine

/*
 * Collects raw keyboard, mouse, touch and sensor events and turns them into state that stays
 * steady for a whole frame. The Feed functions only queue events; BeginFrame clears what lasted
 * one frame, applies the queue in order of arrival and then advances the smoothed axes. The query
 * functions read the result, so an event becomes visible at the next BeginFrame and not when it is
 * fed. All of it lives in one State reached through S() without a lock, so feeding and reading
 * belong on the same thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <variant>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/input/TouchControls.h"

namespace engine {
namespace {

// One slot per key code. Slot 0 collects invalid codes and is never set.
constexpr int kKeys = static_cast<int>(KeyCode::MaxValue) + 1;
// Buttons 0 to 6, stored as key codes counted from Mouse0, so they share the key arrays.
constexpr int kMouseButtons = 7;

struct KeyEvent {
    KeyCode key;
    bool down;
};
struct TextEvent {
    std::string text;
};
struct MouseButtonEvent {
    int button;
    bool down;
};
struct MousePositionEvent {
    Vector2 position;
};
struct MouseMotionEvent {
    Vector2 delta;
};
struct ScrollEvent {
    Vector2 delta;
};
// Up and Cancel carry a position as well, which becomes the last one of the touch.
struct TouchEvent {
    enum Kind { Down, Move, Up, Cancel } kind;
    int fingerId;
    Vector2 position;
};
struct AccelEvent {
    Vector3 g;
};
using Pending = std::variant<KeyEvent, TextEvent, MouseButtonEvent, MousePositionEvent, MouseMotionEvent,
                             ScrollEvent, TouchEvent, AccelEvent>;

struct AxisState {
    float value = 0.0f;
};

// The starting set of named axes. A name may occur more than once in such a list; Combine and
// AnyButtonKey then look at every entry that has it.
std::vector<InputAxis> DefaultAxes() {
    auto keys = [](std::string name, KeyCode neg, KeyCode pos, KeyCode altNeg, KeyCode altPos) {
        InputAxis a;
        a.name = std::move(name);
        a.negative = neg;
        a.positive = pos;
        a.altNegative = altNeg;
        a.altPositive = altPos;
        return a;
    };
    auto button = [](std::string name, KeyCode pos, KeyCode altPos) {
        InputAxis a;
        a.name = std::move(name);
        a.positive = pos;
        a.altPositive = altPos;
        // The rate is so high that a button axis reaches its full value within a frame: at 60
        // frames a second one step allows about 16.7, while the value stops at 1.
        a.gravity = 1000.0f;
        a.sensitivity = 1000.0f;
        a.snap = false;
        return a;
    };
    auto mouse = [](std::string name, InputAxis::Type type, int axis) {
        InputAxis a;
        a.name = std::move(name);
        a.type = type;
        a.mouseAxis = axis;
        // Gravity is not used for mouse axes, as StepAxes takes their value straight from the
        // movement. Sensitivity is a plain factor here: 20 units of movement give 2.0.
        a.gravity = 0.0f;
        a.sensitivity = 0.1f;
        a.dead = 0.0f;
        a.snap = false;
        return a;
    };
    return {
        keys("Horizontal", KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::A, KeyCode::D),
        keys("Vertical", KeyCode::DownArrow, KeyCode::UpArrow, KeyCode::S, KeyCode::W),
        button("Fire1", KeyCode::LeftControl, KeyCode::Mouse0),
        button("Fire2", KeyCode::LeftAlt, KeyCode::Mouse1),
        button("Fire3", KeyCode::LeftShift, KeyCode::Mouse2),
        button("Jump", KeyCode::Space, KeyCode::None),
        mouse("Mouse X", InputAxis::Type::MouseMovement, 0),
        mouse("Mouse Y", InputAxis::Type::MouseMovement, 1),
        mouse("Mouse ScrollWheel", InputAxis::Type::MouseScroll, 1),
        button("Submit", KeyCode::Return, KeyCode::KeypadEnter),
        button("Cancel", KeyCode::Escape, KeyCode::None),
    };
}

// held, the mouse position, the settings and the axes last from frame to frame, while down, up,
// anyDown, text, mouseDelta and scroll describe the current frame only and are cleared at the
// start of BeginFrame.
struct State {
    std::array<bool, kKeys> held{};
    std::array<bool, kKeys> down{};
    std::array<bool, kKeys> up{};
    bool anyDown = false;
    std::string text;
    Vector2 mouse;
    Vector2 mouseDelta;
    Vector2 scroll;
    bool mouseSeen = false;
    std::vector<Touch> touches;
    bool multiTouch = true;
    bool touchWithMouse = true;
    bool touchSupported = false;
    Vector3 accel{0.0f, 0.0f, -1.0f};
    bool accelPresent = false;
    std::vector<InputAxis> axes = DefaultAxes();
    // Runs parallel to axes by index, so whatever changes the number of axes must resize this too.
    std::vector<AxisState> axisState = std::vector<AxisState>(DefaultAxes().size());
    // The transparent comparison lets a string_view be looked up without building a string.
    std::set<std::string, std::less<>> unknownLogged;
    std::vector<Pending> pending;
    bool mouseTouch = false;  // the only touch is the mouse's stand-in
    int lastStepFrame = -1;
};

// Created on first use, so it also works for calls made before main has started.
State& S() {
    static State s;
    return s;
}

// Kept outside State because Reset replaces that as a whole; a cleared flag would make
// EnsureRegistered add its systems again.
bool registered = false;

// Maps codes outside the table to slot 0, so the result can always be used as an index.
int Index(KeyCode k) {
    int i = static_cast<int>(k);
    return i > 0 && i < kKeys ? i : 0;
}

// The pointer goes into the touches vector and is only good until a touch is added or removed.
Touch* FindTouch(int fingerId) {
    for (auto& t : S().touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// Acts on changes only, so the repeated presses a keyboard sends while a key is held do not set
// down again. A press and release within one frame leave both down and up set while held is
// already false, so a quick tap still shows in GetKeyDown.
void ApplyKey(KeyCode key, bool isDown) {
    State& s = S();
    int i = Index(key);
    if (i == 0) return;
    if (isDown && !s.held[i]) {
        s.held[i] = true;
        s.down[i] = true;
        s.anyDown = true;
    } else if (!isDown && s.held[i]) {
        s.held[i] = false;
        s.up[i] = true;
    }
}

void ApplyTouch(const TouchEvent& e, float dt) {
    State& s = S();
    Touch* t = FindTouch(e.fingerId);
    switch (e.kind) {
        case TouchEvent::Down: {
            // With multi-touch off, a second finger is not recorded while another touch is listed.
            // Its later moves and lift then find no touch and are ignored as well.
            if (!s.multiTouch && !s.touches.empty() && !t) return;
            if (!t) {
                s.touches.push_back({});
                // push_back may move the vector's storage, so the pointer is taken afterwards.
                t = &s.touches.back();
            }
            *t = Touch{};
            t->fingerId = e.fingerId;
            t->position = t->rawPosition = e.position;
            t->phase = TouchPhase::Began;
            t->deltaTime = dt;
            break;
        }
        case TouchEvent::Move:
            if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
            // Adds up over the frame: moves from 10 to 14 and on to 17 report a delta of 7, not 3.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            // A finger that lands and moves in the same frame stays Began, or its start would go
            // unnoticed.
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            break;
        case TouchEvent::Up:
        case TouchEvent::Cancel:
            if (!t) return;
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            t->phase = e.kind == TouchEvent::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            break;
    }
}

// The mouse stands in as one finger on a desktop; its id keeps clear of real finger ids.
constexpr int kMouseFinger = 0;

bool HasRealTouches() {
    const State& s = S();
    return !s.touches.empty() && !s.mouseTouch;
}

// Gives -1, 0 or 1; opposite keys held together cancel out to 0. Inversion is left to the callers.
float KeyTarget(const InputAxis& a) {
    const State& s = S();
    bool pos = s.held[Index(a.positive)] || s.held[Index(a.altPositive)];
    bool neg = s.held[Index(a.negative)] || s.held[Index(a.altNegative)];
    return (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
}

// The value without smoothing. Movement and scrolling are scaled by sensitivity but not by time,
// since they are already amounts per frame.
float RawValue(size_t i) {
    const State& s = S();
    const InputAxis& a = s.axes[i];
    float v = 0.0f;
    switch (a.type) {
        case InputAxis::Type::KeyOrMouseButton:
            v = KeyTarget(a);
            break;
        case InputAxis::Type::MouseMovement:
            v = (a.mouseAxis == 0 ? s.mouseDelta.x : s.mouseDelta.y) * a.sensitivity;
            break;
        case InputAxis::Type::MouseScroll:
            v = (a.mouseAxis == 0 ? s.scroll.x : s.scroll.y) * a.sensitivity;
            break;
    }
    if (a.type == InputAxis::Type::KeyOrMouseButton && std::fabs(v) < a.dead) v = 0.0f;
    return a.invert ? -v : v;
}

// Moves key axes towards their target and copies the others from RawValue. Must run after the
// frame's events, as it reads held, mouseDelta and scroll.
void StepAxes(float dt) {
    State& s = S();
    s.axisState.resize(s.axes.size());
    for (size_t i = 0; i < s.axes.size(); ++i) {
        const InputAxis& a = s.axes[i];
        float& v = s.axisState[i].value;
        if (a.type != InputAxis::Type::KeyOrMouseButton) {
            v = RawValue(i);
            continue;
        }
        float target = KeyTarget(a);
        if (a.invert) target = -target;
        if (target != 0.0f) {
            // On a change of direction the value restarts from zero: at -0.8 with a target of 1 it
            // first jumps to 0 instead of crawling back.
            if (a.snap && v * target < 0.0f) v = 0.0f;
            // Sensitivity is a rate per second: 3 with a dt of 0.02 gives a step of 0.06. The step
            // does not overshoot, so 0.98 ends at 1.
            v = Mathf::MoveTowards(v, target, a.sensitivity * dt);
        } else {
            // Gravity is the rate of falling back, used when no key is held and also when opposite
            // keys cancel out.
            v = Mathf::MoveTowards(v, 0.0f, a.gravity * dt);
        }
        if (std::fabs(v) < a.dead) v = 0.0f;
    }
}

// Combines the entries sharing a name: the largest magnitude wins.
template <class F>
float Combine(std::string_view name, F value, bool& found) {
    const State& s = S();
    float best = 0.0f;
    // Tells a missing axis apart from one that rests at 0.
    found = false;
    for (size_t i = 0; i < s.axes.size(); ++i) {
        if (s.axes[i].name != name) continue;
        found = true;
        float v = value(i);
        // The comparison is strict, so at equal strength the earlier entry wins: 1 followed by -1
        // gives 1.
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return best;
}

// Axis names are typically asked for every frame, so each unknown one is logged just once until
// Reset clears the set.
void LogUnknown(std::string_view name) {
    auto& logged = S().unknownLogged;
    if (logged.find(name) != logged.end()) return;
    logged.emplace(name);
    Log::Error("[Input] no input axis or button named \"" + std::string(name) + "\"");
}

template <class F>
bool AnyButtonKey(std::string_view name, F test) {
    const State& s = S();
    bool found = false;
    for (const auto& a : s.axes) {
        if (a.name != name) continue;
        found = true;
        // Only the positive keys make a button; the negative ones matter for axis values alone.
        if (test(Index(a.positive)) || test(Index(a.altPositive))) return true;
    }
    if (!found) LogUnknown(name);
    return false;
}

// Registers first, so that a queue filled before any query still gets a frame step to empty it.
void Queue(Pending p) {
    Input::EnsureRegistered();
    S().pending.push_back(std::move(p));
}

}  // namespace

// Called from the feeding functions and many queries, so nobody has to initialise input by hand.
// Only the first call does anything.
void Input::EnsureRegistered() {
    if (registered) return;
    registered = true;
    // The order of -100 puts fresh input in place before the UI's pointer step at 100 reads it.
    PlayerLoop::AddSystem(
        LoopPhase::EarlyFrame, "Input", [] { Input::BeginFrame(Time::unscaledDeltaTime()); }, -100);
    // What the UI's pointer step (order 100) pressed counts in the same frame.
    PlayerLoop::AddSystem(
        LoopPhase::EarlyFrame, "On-screen controls", [] { TouchControls::Settle(); }, 200);
    PlayerLoop::AddResetHook([] { Input::Reset(); });
}

// The order matters: the old frame's marks are cleared first, then the queued events set new ones,
// and the axes are stepped last.
void Input::BeginFrame(float dt) {
    EnsureRegistered();
    State& s = S();
    s.down.fill(false);
    s.up.fill(false);
    s.anyDown = false;
    s.text.clear();
    s.mouseDelta = {};
    s.scroll = {};
    // Lifted fingers are gone after the frame that reported them.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    if (s.touches.empty()) s.mouseTouch = false;
    for (auto& t : s.touches) {
        // The assumption for a finger without news; a Move or Up event later in this call
        // overrides it.
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
        t.deltaTime = dt;
    }
    // Taken out as a whole, so an event queued during the loop waits for the next frame. A
    // moved-from vector has no promised content, hence the clear.
    auto pending = std::move(s.pending);
    s.pending.clear();
    for (auto& p : pending) {
        if (auto* k = std::get_if<KeyEvent>(&p)) {
            ApplyKey(k->key, k->down);
        } else if (auto* t = std::get_if<TextEvent>(&p)) {
            s.text += t->text;
        } else if (auto* b = std::get_if<MouseButtonEvent>(&p)) {
            ApplyKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b->button), b->down);
            // Only the left button plays the finger, and only while no real one is listed.
            if (b->button == 0 && s.touchWithMouse && !HasRealTouches()) {
                if (b->down) {
                    ApplyTouch({TouchEvent::Down, kMouseFinger, s.mouse}, dt);
                    s.mouseTouch = true;
                } else if (s.mouseTouch) {
                    // mouseTouch stays set here, so that the ended touch is not taken for a real
                    // finger during the rest of the frame.
                    ApplyTouch({TouchEvent::Up, kMouseFinger, s.mouse}, dt);
                }
            }
        } else if (auto* m = std::get_if<MousePositionEvent>(&p)) {
            // The first position has nothing to be compared with; without this check the pointer
            // would seem to jump there from (0, 0).
            if (s.mouseSeen) s.mouseDelta += m->position - s.mouse;
            s.mouse = m->position;
            s.mouseSeen = true;
            if (s.mouseTouch && s.held[Index(KeyCode::Mouse0)])
                ApplyTouch({TouchEvent::Move, kMouseFinger, s.mouse}, dt);
        } else if (auto* mm = std::get_if<MouseMotionEvent>(&p)) {
            // Adds to the delta without moving the position. Position events add to the same
            // delta, so feeding both kinds for one movement counts it twice.
            s.mouseDelta += mm->delta;
        } else if (auto* sc = std::get_if<ScrollEvent>(&p)) {
            s.scroll += sc->delta;
        } else if (auto* te = std::get_if<TouchEvent>(&p)) {
            // A real finger replaces the mouse's stand-in touch.
            if (s.mouseTouch) {
                s.touches.clear();
                s.mouseTouch = false;
            }
            ApplyTouch(*te, dt);
        } else if (auto* a = std::get_if<AccelEvent>(&p)) {
            s.accel = a->g;
            s.accelPresent = true;
        }
    }
    // After the events, so that a key pressed in this frame already moves its axis.
    StepAxes(dt);
    TouchControls::BeginFrame();
}

bool Input::GetKey(KeyCode key) {
    EnsureRegistered();
    int i = Index(key);
    return i && S().held[i];
}
bool Input::GetKeyDown(KeyCode key) {
    EnsureRegistered();
    int i = Index(key);
    return i && S().down[i];
}
bool Input::GetKeyUp(KeyCode key) {
    EnsureRegistered();
    int i = Index(key);
    return i && S().up[i];
}

// An unknown key name is logged at every call, unlike an unknown axis name.
static KeyCode NamedOrLog(std::string_view name) {
    KeyCode k = KeyCodeFromName(name);
    if (k == KeyCode::None) Log::Error("[Input] unknown key name \"" + std::string(name) + "\"");
    return k;
}
bool Input::GetKey(std::string_view n) {
    return GetKey(NamedOrLog(n));
}
bool Input::GetKeyDown(std::string_view n) {
    return GetKeyDown(NamedOrLog(n));
}
bool Input::GetKeyUp(std::string_view n) {
    return GetKeyUp(NamedOrLog(n));
}
// Mouse buttons count too, since they sit in the same array.
bool Input::anyKey() {
    for (bool h : S().held)
        if (h) return true;
    return false;
}
bool Input::anyKeyDown() {
    return S().anyDown;
}
// The text typed in this frame. The reference points at the live buffer, which the next BeginFrame
// empties, so copy it to keep it.
const std::string& Input::inputString() {
    return S().text;
}

// The range check comes first because a larger number added to Mouse0 would land on the code of
// some other key.
bool Input::GetMouseButton(int b) {
    return b >= 0 && b < kMouseButtons && GetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b));
}
bool Input::GetMouseButtonDown(int b) {
    return b >= 0 && b < kMouseButtons &&
           GetKeyDown(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b));
}
bool Input::GetMouseButtonUp(int b) {
    return b >= 0 && b < kMouseButtons &&
           GetKeyUp(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b));
}
Vector3 Input::mousePosition() {
    return {S().mouse.x, S().mouse.y, 0.0f};
}
Vector2 Input::mouseScrollDelta() {
    return S().scroll;
}
// Decided by the platform, not by whether a mouse event has ever arrived.
bool Input::mousePresent() {
    return !Application::isMobilePlatform();
}

int Input::touchCount() {
    EnsureRegistered();
    return static_cast<int>(S().touches.size());
}
// An index out of range gives a default Touch instead of failing.
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<size_t>(index)];
}
// The list itself, not a copy: the next BeginFrame changes it in place, so do not hold on to its
// elements.
const std::vector<Touch>& Input::touches() {
    return S().touches;
}
bool Input::touchSupported() {
    return S().touchSupported;
}
void Input::set_touchSupported(bool on) {
    EnsureRegistered();
    S().touchSupported = on;
}
bool Input::multiTouchEnabled() {
    return S().multiTouch;
}
void Input::set_multiTouchEnabled(bool on) {
    EnsureRegistered();
    S().multiTouch = on;
}
bool Input::simulateTouchWithMouse() {
    return S().touchWithMouse;
}
void Input::set_simulateTouchWithMouse(bool on) {
    EnsureRegistered();
    S().touchWithMouse = on;
}

// The smoothed value from the last step, the same for every caller within a frame. An unknown name
// is logged and reads as 0.
float Input::GetAxis(std::string_view name) {
    EnsureRegistered();
    bool found = false;
    float v = Combine(
        name, [](size_t i) { return S().axisState[i].value; }, found);
    if (!found) LogUnknown(name);
    return v;
}
// Computed from the current keys and mouse, bypassing the smoothing of GetAxis.
float Input::GetAxisRaw(std::string_view name) {
    EnsureRegistered();
    bool found = false;
    float v = Combine(
        name, [](size_t i) { return RawValue(i); }, found);
    if (!found) LogUnknown(name);
    return v;
}
bool Input::GetButton(std::string_view name) {
    // The test checks for index 0 first, which stands for an unassigned key.
    return AnyButtonKey(name, [](int i) { return i && S().held[i]; });
}
bool Input::GetButtonDown(std::string_view name) {
    return AnyButtonKey(name, [](int i) { return i && S().down[i]; });
}
bool Input::GetButtonUp(std::string_view name) {
    return AnyButtonKey(name, [](int i) { return i && S().up[i]; });
}
// Asks without logging, which suits code that can do without the axis.
bool Input::HasAxis(std::string_view name) {
    for (const auto& a : S().axes)
        if (a.name == name) return true;
    return false;
}
void Input::SetAxes(std::vector<InputAxis> axes) {
    EnsureRegistered();
    S().axes = std::move(axes);
    // The old values belonged to other axes at the same indices, so all of them start again from
    // 0.
    S().axisState.assign(S().axes.size(), {});
}
void Input::AddAxis(InputAxis axis) {
    EnsureRegistered();
    S().axes.push_back(std::move(axis));
    // Existing axes keep their smoothed values, and the new one starts at 0.
    S().axisState.resize(S().axes.size());
}
const std::vector<InputAxis>& Input::axes() {
    return S().axes;
}
// Clears the smoothed values only. A key that is still held builds its axis up again from 0 at the
// next step, and GetAxisRaw is not affected.
void Input::ResetInputAxes() {
    for (auto& a : S().axisState) a.value = 0.0f;
}

// Once a sensor value has arrived, the keypad is ignored until Reset.
Vector3 Input::acceleration() {
    const State& s = S();
    if (s.accelPresent) return s.accel;
    // Keypad keys lean the device while there is no sensor.
    float x = (GetKey(KeyCode::Keypad6) ? 1.0f : 0.0f) - (GetKey(KeyCode::Keypad4) ? 1.0f : 0.0f);
    float y = (GetKey(KeyCode::Keypad8) ? 1.0f : 0.0f) - (GetKey(KeyCode::Keypad2) ? 1.0f : 0.0f);
    // The vector is not normalised: keypad 6 and 8 together give (1, 1, -1). With no key held it
    // equals the resting value in State.
    return {x, y, -1.0f};
}
bool Input::accelerometerPresent() {
    return S().accelPresent;
}
bool Input::GetBackKeyDown() {
    return GetKeyDown(KeyCode::Escape);
}

void Input::FeedKey(KeyCode key, bool down) {
    Queue(KeyEvent{key, down});
}
void Input::FeedText(std::string_view utf8) {
    Queue(TextEvent{std::string(utf8)});
}
void Input::FeedMouseButton(int button, bool down) {
    // Checked before queueing, because BeginFrame adds the number to Mouse0 without looking at it
    // again.
    if (button < 0 || button >= kMouseButtons) return;
    Queue(MouseButtonEvent{button, down});
}
void Input::FeedMousePosition(Vector2 p) {
    Queue(MousePositionEvent{p});
}
void Input::FeedMouseMotion(Vector2 d) {
    Queue(MouseMotionEvent{d});
}
void Input::FeedScroll(Vector2 d) {
    Queue(ScrollEvent{d});
}
void Input::FeedTouchDown(int id, Vector2 p) {
    // Takes effect at once, while the touch itself waits in the queue for the next frame.
    S().touchSupported = true;
    Queue(TouchEvent{TouchEvent::Down, id, p});
}
void Input::FeedTouchMove(int id, Vector2 p) {
    Queue(TouchEvent{TouchEvent::Move, id, p});
}
void Input::FeedTouchUp(int id, Vector2 p, bool canceled) {
    Queue(TouchEvent{canceled ? TouchEvent::Cancel : TouchEvent::Up, id, p});
}
void Input::FeedAcceleration(Vector3 g) {
    Queue(AccelEvent{g});
}

// Drops everything in State, including events not yet applied, custom axes and settings, and goes
// back to the defaults. The registration with the player loop stays.
void Input::Reset() {
    S() = State{};
    TouchControls::Reset();
}

}  // namespace engine

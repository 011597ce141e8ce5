/*
 * Holds the screen's size, density and modes in one State, reached through S(), and passes
 * requests on to two optional handlers. With a resolution handler, SetResolution() itself records
 * only the full-screen flag and the size waits for SetSize(); without one the size is recorded at
 * once. The handlers live outside State, so Reset() leaves them installed.
 */
#include "engine/render/Screen.h"

#include <functional>

#include "engine/core/PlayerLoop.h"
#include "engine/render/ScreenBackend.h"

namespace engine {
namespace {

struct State {
    int width = 1280;
    int height = 720;
    float dpi = 160.0f;
    bool safeAreaSet = false;
    Rect safeArea;
    bool fullScreen = false;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    int sleepTimeout = SleepTimeout::SystemSetting;
};

State& S() {
    static State s;
    // Runs once, on the first use of the state, so that a loop reset also resets the screen.
    static bool hooked = [] {
        PlayerLoop::AddResetHook([] { Screen::Reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

std::function<void(int, int, bool)>& ResolutionHandler() {
    static std::function<void(int, int, bool)> h;
    return h;
}
std::function<void(bool)>& AwakeHandler() {
    static std::function<void(bool)> h;
    return h;
}

}  // namespace

int Screen::width() {
    return S().width;
}
int Screen::height() {
    return S().height;
}
float Screen::dpi() {
    return S().dpi;
}
float Screen::density() {
    return S().dpi > 0.0f ? S().dpi / 160.0f : 1.0f;
}
Rect Screen::safeArea() {
    const State& s = S();
    // Until an area is reported the whole screen counts, following each SetSize(); a reported one
    // stays put when the size changes.
    if (s.safeAreaSet) return s.safeArea;
    return {0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
}
void Screen::set_safeArea(Rect r) {
    S().safeArea = r;
    S().safeAreaSet = true;
}
bool Screen::fullScreen() {
    return S().fullScreen;
}
void Screen::set_fullScreen(bool on) {
    SetResolution(S().width, S().height, on);
}
ScreenOrientation Screen::orientation() {
    return S().orientation;
}
void Screen::set_orientation(ScreenOrientation o) {
    S().orientation = o;
}
Resolution Screen::currentResolution() {
    return {S().width, S().height, 60};
}
void Screen::SetResolution(int w, int h, bool full) {
    if (w <= 0 || h <= 0) return;
    S().fullScreen = full;
    if (ResolutionHandler())
        ResolutionHandler()(w, h, full);
    else
        SetSize(w, h);
}
int Screen::sleepTimeout() {
    return S().sleepTimeout;
}
void Screen::set_sleepTimeout(int seconds) {
    bool was = keepingAwake();
    S().sleepTimeout = seconds;
    // Only a change of the awake state is passed on: going from 30 to NeverSleep calls the handler
    // with true, from 30 to 60 calls nothing.
    if (was != keepingAwake() && AwakeHandler()) AwakeHandler()(keepingAwake());
}
bool Screen::keepingAwake() {
    return S().sleepTimeout == SleepTimeout::NeverSleep;
}
void Screen::SetSize(int w, int h) {
    if (w <= 0 || h <= 0) return;
    S().width = w;
    S().height = h;
}
void Screen::SetDpi(float dpi) {
    if (dpi > 0.0f) S().dpi = dpi;
}
void Screen::Reset() {
    // Read before the state is wiped: the default timeout lets the screen sleep, so a handler that
    // was holding it awake must be told.
    bool was = keepingAwake();
    State& s = S();
    int w = s.width, h = s.height;
    float dpi = s.dpi;
    bool windowed = static_cast<bool>(ResolutionHandler());
    s = State{};
    // A live window keeps its real size and density.
    if (windowed) {
        s.width = w;
        s.height = h;
        s.dpi = dpi;
    }
    if (was && AwakeHandler()) AwakeHandler()(false);
}

void ScreenBackend::SetResolutionHandler(std::function<void(int, int, bool)> h) {
    ResolutionHandler() = std::move(h);
}
void ScreenBackend::SetKeepAwakeHandler(std::function<void(bool)> h) {
    AwakeHandler() = std::move(h);
    // Tells the new handler the current state at once, so a NeverSleep set before it was installed
    // still reaches it.
    if (AwakeHandler()) AwakeHandler()(Screen::keepingAwake());
}

}  // namespace engine

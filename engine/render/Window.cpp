/*
 * Opens an SDL window with an OpenGL context, feeds its events to Input and shows the finished
 * frames. Open sets up video, context, screen size, screen handlers and the accelerometer in that
 * order, then adds two loop systems that call PumpEvents and Present. A single static State holds
 * the SDL handles, and a null window means closed: the pump, Present, Close and the resolution
 * handler then do nothing. Positions are turned into pixels from the bottom left before Input gets
 * them. Close undoes the setup, though the loop systems stay.
 */
#include "engine/render/Window.h"

#include <SDL.h>

#include <map>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/input/Input.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/ScreenBackend.h"

namespace engine {
namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SDL_Sensor* accel = nullptr;
    // Maps SDL's finger ids, which are 64-bit values, to small indexes; an entry lives from finger
    // down to finger up.
    std::map<SDL_FingerID, int> fingers;
    // Stays true after Close, so opening again doesn't add the loop systems twice.
    bool systemsAdded = false;
};

State& S() {
    static State s;
    return s;
}

void* GetProc(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

KeyCode MapKey(SDL_Keycode k) {
    // SDL's codes for printable keys are their ASCII values, and the cast relies on KeyCode using
    // the same ones. Delete is 127, just outside the range, so the switch handles it.
    if (k >= 32 && k < 127) {
        if (k >= 'A' && k <= 'Z') k = k - 'A' + 'a';
        return static_cast<KeyCode>(k);
    }
    switch (k) {
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_AC_BACK:
            return KeyCode::Escape;  // the phone's back button
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_LGUI:
            return KeyCode::LeftCommand;
        case SDLK_RGUI:
            return KeyCode::RightCommand;
        case SDLK_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDLK_PAUSE:
            return KeyCode::Pause;
        case SDLK_MENU:
            return KeyCode::Menu;
        case SDLK_KP_0:
            return KeyCode::Keypad0;
        case SDLK_KP_1:
            return KeyCode::Keypad1;
        case SDLK_KP_2:
            return KeyCode::Keypad2;
        case SDLK_KP_3:
            return KeyCode::Keypad3;
        case SDLK_KP_4:
            return KeyCode::Keypad4;
        case SDLK_KP_5:
            return KeyCode::Keypad5;
        case SDLK_KP_6:
            return KeyCode::Keypad6;
        case SDLK_KP_7:
            return KeyCode::Keypad7;
        case SDLK_KP_8:
            return KeyCode::Keypad8;
        case SDLK_KP_9:
            return KeyCode::Keypad9;
        case SDLK_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDLK_KP_EQUALS:
            return KeyCode::KeypadEquals;
        default:
            break;
    }
    // Relies on F1 to F12 being consecutive in both enums: F5 is SDLK_F1 + 4 and so becomes
    // KeyCode::F1 + 4.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::None;
}

int MapButton(Uint8 b) {
    switch (b) {
        // SDL numbers the middle button 2 and the right one 3, while Input gets right as 1 and
        // middle as 2, so plainly subtracting one would swap them.
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

// Window coordinates (origin top-left, in window units) to screen pixels (origin bottom-left).
Vector2 ToScreen(int x, int y) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(S().window, &ww, &wh);
    // On a high-density display the picture has more pixels than the window has units. With a
    // 1280x720 window and 2560x1440 pixels both scales are 2, so (100, 50) becomes (200, 1340).
    float sx = static_cast<float>(Screen::width()) / static_cast<float>(ww > 0 ? ww : 1);
    float sy = static_cast<float>(Screen::height()) / static_cast<float>(wh > 0 ? wh : 1);
    return {static_cast<float>(x) * sx, static_cast<float>(Screen::height()) - static_cast<float>(y) * sy};
}

Vector2 FingerToScreen(float nx, float ny) {
    // SDL gives touches as fractions of the window from the top left, so on a 1280x720 screen
    // (0.25, 0.25) becomes (320, 540).
    return {nx * static_cast<float>(Screen::width()), (1.0f - ny) * static_cast<float>(Screen::height())};
}

int FingerIndex(SDL_FingerID id, bool create) {
    auto& f = S().fingers;
    if (auto it = f.find(id); it != f.end()) return it->second;
    // Moves and releases pass create as false, so a finger whose press was not seen gets no index.
    if (!create) return -1;
    // The lowest free index, as phones number fingers.
    int idx = 0;
    // Tries 0, 1, 2 and so on until no finger holds the number. With 0 and 2 taken, the first pass
    // fails, and the second finds 1 free and breaks before the increment.
    for (bool taken = true; taken; ++idx) {
        taken = false;
        for (auto& [_, v] : f)
            if (v == idx) taken = true;
        if (!taken) break;
    }
    f[id] = idx;
    return idx;
}

void UpdateSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(S().window, &w, &h);
    Screen::SetSize(w, h);
}

void AddSystemsOnce() {
    if (S().systemsAdded) return;
    S().systemsAdded = true;
    PlayerLoop::AddSystem(
        LoopPhase::EarlyFrame, "WindowEvents", [] { Window::PumpEvents(); }, -200);
    PlayerLoop::AddSystem(
        LoopPhase::EndOfFrame, "WindowPresent", [] { Window::Present(); }, 100);
}

}  // namespace

bool Window::DisplayAvailable() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

bool Window::Open(const WindowOptions& o) {
    State& s = S();
    // A second Open keeps the existing window and ignores the new options.
    if (s.window) return true;
    // Touches must not also arrive as mouse clicks: Input makes the mouse a finger itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("[Window] no display: ") + SDL_GetError());
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // SDL reads these attributes when it creates the window and context, so each attempt sets them
    // first and makes a new window. A failed attempt leaves both handles null, ready for the next
    // one.
    auto attempt = [&](int profile, int major, int minor) -> bool {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        s.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                    o.height, flags);
        if (!s.window) return false;
        s.context = SDL_GL_CreateContext(s.window);
        if (!s.context) {
            SDL_DestroyWindow(s.window);
            s.window = nullptr;
            return false;
        }
        return true;
    };
    if (!attempt(SDL_GL_CONTEXT_PROFILE_CORE, 3, 3) && !attempt(SDL_GL_CONTEXT_PROFILE_ES, 3, 0)) {
        Log::Error(std::string("[Window] no OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.context);
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    // The context has to be current by now, as ContextCreated is given GetProc to look up GL
    // functions. On failure Close can do the clean-up because the window and context are already
    // in the state.
    if (!GraphicsDevice::ContextCreated(&GetProc)) {
        Close();
        return false;
    }
    UpdateSize();
    float ddpi = 0.0f;
    int display = SDL_GetWindowDisplayIndex(s.window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f)
        Screen::SetDpi(ddpi);
    ScreenBackend::SetResolutionHandler([](int w, int h, bool full) {
        if (!S().window) return;
        SDL_SetWindowFullscreen(S().window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        // Full screen uses the desktop's own size, so width and height matter only in a window.
        if (!full) SDL_SetWindowSize(S().window, w, h);
        UpdateSize();
    });
    ScreenBackend::SetKeepAwakeHandler([](bool awake) {
        if (awake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    });
    // The accelerometer is optional: if the subsystem or a sensor is missing, accel stays null,
    // Open still succeeds and sensor events are ignored.
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                s.accel = SDL_SensorOpen(i);
                break;
            }
        }
    }
    Input::set_touchSupported(SDL_GetNumTouchDevices() > 0);
    Input::EnsureRegistered();
    RenderSystem::EnsureRegistered();
    AddSystemsOnce();
    Log::Info(std::string("[Window] opened ") + std::to_string(Screen::width()) + "x" +
              std::to_string(Screen::height()) + " with " + GraphicsDevice::description());
    return true;
}

void Window::Close() {
    State& s = S();
    if (!s.window) return;
    // GL clean-up comes first, while the context still exists; once it is deleted there is nothing
    // left for GL calls to act on.
    GlRenderer::ReleaseContextObjects();
    GraphicsDevice::ContextDestroyed();
    // Removed so screen requests stop reaching SDL once the window is gone.
    ScreenBackend::SetResolutionHandler(nullptr);
    ScreenBackend::SetKeepAwakeHandler(nullptr);
    if (s.accel) SDL_SensorClose(s.accel);
    s.accel = nullptr;
    SDL_QuitSubSystem(SDL_INIT_SENSOR);
    if (s.context) SDL_GL_DeleteContext(s.context);
    SDL_DestroyWindow(s.window);
    s.context = nullptr;
    s.window = nullptr;
    // Fingers still down are forgotten, so touches in a reopened window number from 0 again.
    s.fingers.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::isOpen() {
    return S().window != nullptr;
}

void Window::PumpEvents() {
    State& s = S();
    if (!s.window) return;
    SDL_Event e;
    // Drains the whole queue, so each frame begins with everything that happened since the last
    // pump.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                Application::Quit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Application::focusChanged.Invoke(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Application::focusChanged.Invoke(false);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // A held key sends repeated downs; only the first press and the release reach
                // Input.
                if (e.key.repeat) break;
                Input::FeedKey(MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                break;
            case SDL_TEXTINPUT:
                Input::FeedText(e.text.text);
                break;
            case SDL_MOUSEMOTION:
                // A second guard beside the hints set in Open: mouse events that SDL makes up from
                // touches are dropped.
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::FeedMousePosition(ToScreen(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                // The position goes in first, so the click is counted where the pointer was at
                // that moment.
                Input::FeedMousePosition(ToScreen(e.button.x, e.button.y));
                Input::FeedMouseButton(MapButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEWHEEL: {
                // SDL marks wheel values that the system has reversed. Negating both axes undoes
                // that, so a y of 1 that arrives flipped is fed as -1.
                float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                Input::FeedScroll({static_cast<float>(e.wheel.x) * dir, static_cast<float>(e.wheel.y) * dir});
                break;
            }
            case SDL_FINGERDOWN: {
                int id = FingerIndex(e.tfinger.fingerId, true);
                Input::FeedTouchDown(id, FingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            }
            case SDL_FINGERMOTION: {
                int id = FingerIndex(e.tfinger.fingerId, false);
                if (id >= 0) Input::FeedTouchMove(id, FingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            }
            case SDL_FINGERUP: {
                int id = FingerIndex(e.tfinger.fingerId, false);
                if (id >= 0) Input::FeedTouchUp(id, FingerToScreen(e.tfinger.x, e.tfinger.y));
                // Erased only after the release is fed, since the lookup above needs the entry.
                // The index is then free for the next finger.
                s.fingers.erase(e.tfinger.fingerId);
                break;
            }
            case SDL_SENSORUPDATE:
                if (s.accel && e.sensor.which == SDL_SensorGetInstanceID(s.accel)) {
                    // SDL reports m/s^2; the game reads units of g.
                    const float g = SDL_STANDARD_GRAVITY;
                    // A device at rest reports about 9.8 in total, which becomes about 1.
                    Input::FeedAcceleration(
                        {e.sensor.data[0] / g, e.sensor.data[1] / g, e.sensor.data[2] / g});
                }
                break;
            default:
                break;
        }
    }
}

void Window::Present() {
    if (S().window) SDL_GL_SwapWindow(S().window);
}

}  // namespace engine

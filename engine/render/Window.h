#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (OpenGL ES 3.0 where that is what
// the device has). While it is open its event pump feeds Input at the start of each frame and
// the picture is shown at the end of the frame. Without a window the run is headless.
//
//   engine::WindowOptions o; o.hidden = true;           // tests: an invisible window
//   if (!engine::Window::Open(o)) GTEST_SKIP() << "no display";
#include <string>

namespace engine {

struct WindowOptions {
    std::string title = "cargame";
    int width = 1280;
    int height = 720;
    bool hidden = false;
    bool fullScreen = false;
    bool resizable = true;
    bool vsync = true;
};

class Window {
public:
    // False (one log line saying why) when there is no display or no usable context.
    static bool Open(const WindowOptions& options = {});
    static void Close();
    static bool isOpen();
    // Whether a display can be reached at all (tests skip rendered cases without one).
    static bool DisplayAvailable();
    // Feeds pending window, keyboard, mouse, touch and sensor events to Input (the loop calls
    // it at the start of each frame while open).
    static void PumpEvents();
    // Shows the frame drawn (the loop calls it at the end of each frame while open).
    static void Present();
};

}  // namespace engine

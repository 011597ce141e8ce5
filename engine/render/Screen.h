#pragma once
// The screen (or window) the game draws on. Headless runs keep a fixed 1280x720 at 160 dpi
// unless a test sets another size.
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Values for Screen::set_sleepTimeout.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

class Screen {
public:
    static int width();
    static int height();
    // Dots per inch of the display; 0 when unknown.
    static float dpi();
    // Density relative to a 160 dpi screen (1 on a plain desktop).
    static float density();
    // Area not covered by notches or rounded corners, in pixels, origin bottom-left.
    static Rect safeArea();
    static void set_safeArea(Rect r);  // the platform layer (and tests) report it

    static bool fullScreen();
    static void set_fullScreen(bool on);
    static ScreenOrientation orientation();
    static void set_orientation(ScreenOrientation o);
    static Resolution currentResolution();
    // Asks the window for a new size; headless just records it.
    static void SetResolution(int width, int height, bool fullScreen);

    // Seconds of no input before the screen dims: SleepTimeout::NeverSleep keeps it awake.
    static int sleepTimeout();
    static void set_sleepTimeout(int seconds);
    // Whether the display is being kept awake now (screen saver off).
    static bool keepingAwake();

    // --- for the window and tests: the drawable size in pixels and the density ---
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
    static void Reset();
};

}  // namespace engine

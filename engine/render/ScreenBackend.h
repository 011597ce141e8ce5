#pragma once
// Hooks the window (or the phone platform) installs so Screen's requests reach the device.
#include <functional>

namespace engine {

class ScreenBackend {
public:
    // Called by Screen::SetResolution; the handler calls Screen::SetSize once the size is real.
    static void SetResolutionHandler(std::function<void(int width, int height, bool fullScreen)> handler);
    // Called with true when the screen must stay awake, false when it may sleep again.
    static void SetKeepAwakeHandler(std::function<void(bool keepAwake)> handler);
};

}  // namespace engine

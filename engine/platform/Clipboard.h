#pragma once
// The system clipboard (through the window system when a window is open), else a clipboard
// kept by the process, so headless runs and tests behave the same.
#include <string>
#include <string_view>

namespace engine {

class Clipboard {
public:
    static std::string text();
    static void set_text(std::string_view text);
    static void Reset();
};

}  // namespace engine

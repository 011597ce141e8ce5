/*
 * Passes text to and from SDL while its video subsystem is up, and uses one process-wide string
 * otherwise or when SDL reports no text.
 */
#include "engine/platform/Clipboard.h"

#include <SDL.h>

#include "engine/core/PlayerLoop.h"

namespace engine {
namespace {
std::string& Local() {
    static std::string s;
    static bool hooked = [] {
        PlayerLoop::AddResetHook([] { Clipboard::Reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}
bool SystemAvailable() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

std::string Clipboard::text() {
    if (SystemAvailable() && SDL_HasClipboardText()) {
        char* t = SDL_GetClipboardText();
        std::string out = t ? t : "";
        SDL_free(t);
        return out;
    }
    return Local();
}

void Clipboard::set_text(std::string_view text) {
    Local() = std::string(text);
    // SDL needs a null-terminated string, which a string_view does not promise, so the stored copy
    // is passed.
    if (SystemAvailable()) SDL_SetClipboardText(Local().c_str());
}

void Clipboard::Reset() {
    Local().clear();
}

}  // namespace engine

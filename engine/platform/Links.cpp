/*
 * Opens web and store links through the desktop's opener or a replacement one. OpenURL is the way
 * to either: it puts each link through IsAllowed first, and OpenStorePage builds its two links and
 * tries them in turn through it. The store addresses and the opener live in one shared State,
 * which a player-loop reset hook returns to its defaults.
 */
#include "engine/platform/Links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"

extern char** environ;

namespace engine {
namespace {

const char* kDefaultWeb = "https://store.invalid/apps/details?id=";
const char* kDefaultNative = "market://details?id=";

struct State {
    std::string web = kDefaultWeb;
    std::string native = kDefaultNative;
    Links::Opener opener;
};

State& S() {
    static State s;
    static bool hooked = [] {
        PlayerLoop::AddResetHook([] { Links::Reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, so each char goes through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string SchemeOf(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "";
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
    }
    return Lower(url.substr(0, colon));
}

// The desktop opener: xdg-open with the link as its only argument.
bool SystemOpen(const std::string& url) {
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // The link goes as one argument with no shell in between, so characters such as "&" are not
    // interpreted. posix_spawnp returns its error code directly, hence strerror(rc) and not errno.
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Error(std::string("[Links] cannot start the system opener: ") + std::strerror(rc));
        return false;
    }
    // Reap it without holding the frame.
    std::thread([pid] {
        int status = 0;
        // waitpid can be interrupted by a signal before the child ends; only that case is retried.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the opener was started, not that it managed to show the page.
    return true;
}

}  // namespace

bool Links::IsAllowed(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    for (char ch : url) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Refuses spaces, control characters and DEL; bytes from 0x80 up pass, because the cast
        // keeps them from turning negative.
        if (c <= 0x20 || c == 0x7f) return false;
    }
    std::string scheme = SchemeOf(url);
    if (scheme == "http" || scheme == "https")
        return url.size() > scheme.size() + 3 && url.substr(scheme.size(), 3) == "://";
    // The extra scheme is taken from the current native store address, so changing that address
    // also changes which links are allowed. With no scheme in it, only web links pass.
    std::string nativeScheme = SchemeOf(S().native);
    return !nativeScheme.empty() && scheme == nativeScheme;
}

bool Links::OpenURL(std::string_view url) {
    if (!IsAllowed(url)) {
        Log::Error("[Links] refused to open \"" + std::string(url.substr(0, 200)) +
                   "\": only web and store links are opened");
        return false;
    }
    std::string u(url);
    bool ok = S().opener ? S().opener(u) : SystemOpen(u);
    if (!ok) Log::Error("[Links] the system could not open \"" + u + "\"");
    return ok;
}

const std::string& Links::storeWebAddress() {
    return S().web;
}
void Links::set_storeWebAddress(std::string p) {
    S().web = std::move(p);
}
const std::string& Links::storeNativeAddress() {
    return S().native;
}
void Links::set_storeNativeAddress(std::string p) {
    S().native = std::move(p);
}
std::string Links::StoreWebPage(std::string_view appId) {
    // The id is appended as given, so a custom address has to end just where the id belongs.
    return S().web + std::string(appId);
}
std::string Links::StoreNativeLink(std::string_view appId) {
    return S().native + std::string(appId);
}

bool Links::OpenStorePage(std::string_view appId) {
    // The web page is tried only when the native link is refused or its opener reports failure; an
    // opener that starts and fails later does not lead to it.
    if (OpenURL(StoreNativeLink(appId))) return true;
    return OpenURL(StoreWebPage(appId));
}

void Links::SetOpener(Opener opener) {
    S().opener = std::move(opener);
}

void Links::Reset() {
    State& s = S();
    s.web = kDefaultWeb;
    s.native = kDefaultNative;
    s.opener = nullptr;
}

}  // namespace engine

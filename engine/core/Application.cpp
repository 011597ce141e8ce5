/*
 * Keeps the application's settings and quit flags in one shared state object that the static
 * accessors read and write. Quit only records a request and an exit code; MarkApplicationQuitting
 * later raises the separate flag that isQuitting reports, so the two can differ while a shutdown
 * is pending. The events and frame settings are static members outside that object, so Reset
 * clears the events by hand.
 */
#include "engine/core/Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace engine {

namespace {
struct AppState {
    bool quitRequested = false;
    bool quitting = false;
    int exitCode = 0;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::optional<RuntimePlatform> platformOverride;
    std::string version = "1.0.0";
    std::string identifier = "com.xq.cargame";
};
// Built on the first call, so static initialisers elsewhere can use it whatever order they run in.
AppState& A() {
    static AppState a;
    return a;
}
}  // namespace

int Application::targetFrameRate = -1;
bool Application::runInBackground = false;
Event<> Application::quitting;
Event<bool> Application::focusChanged;

void Application::Quit(int exitCode) {
    A().quitRequested = true;
    A().exitCode = exitCode;
}
bool Application::quitRequested() { return A().quitRequested; }
int Application::exitCode() { return A().exitCode; }
bool Application::isQuitting() { return A().quitting; }
bool Application::isMobilePlatform() {
    auto p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
// The override wins while it holds a value: with LinuxPlayer set and Android as override this
// gives Android, and isMobilePlatform follows.
RuntimePlatform Application::platform() { return A().platformOverride.value_or(A().platform); }
void Application::set_platform(RuntimePlatform p) { A().platform = p; }
void Application::set_platformOverride(std::optional<RuntimePlatform> p) { A().platformOverride = p; }

const char* PlatformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::Headless: return "Headless";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    }
    return "LinuxPlayer";
}

std::optional<RuntimePlatform> ParsePlatform(std::string_view name) {
    std::string n(name);
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    if (n == "linuxplayer" || n == "linux") return RuntimePlatform::LinuxPlayer;
    if (n == "android") return RuntimePlatform::Android;
    if (n == "headless") return RuntimePlatform::Headless;
    if (n == "iphoneplayer" || n == "iphone" || n == "ios") return RuntimePlatform::IPhonePlayer;
    return std::nullopt;
}
std::string Application::version() { return A().version; }
void Application::set_version(std::string v) { A().version = std::move(v); }
std::string Application::identifier() { return A().identifier; }
void Application::set_identifier(std::string id) { A().identifier = std::move(id); }

std::string Application::persistentDataPath() {
    // An empty variable counts as unset. This folder is used exactly as given, while the other
    // bases get "cargame" appended: /tmp/x here stays /tmp/x, but as XDG_DATA_HOME it becomes
    // /tmp/x/cargame.
    if (const char* d = std::getenv("CARGAME_DATA"); d && *d) return d;
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::filesystem::path(h) / ".local" / "share";
    else base = std::filesystem::temp_directory_path();
    return (base / "cargame").string();
}

void Application::Reset() {
    bool keepPlatform = true;
    // Both platform choices must be copied out before the assignment below overwrites the whole
    // state.
    auto platform = A().platform;
    auto forced = A().platformOverride;
    A() = AppState();
    if (keepPlatform) A().platform = platform;
    A().platformOverride = forced;
    quitting.Clear();
    focusChanged.Clear();
}

// Set by the quit hook runner.
void MarkApplicationQuitting() { A().quitting = true; }

}  // namespace engine

#include "engine/core/Application.h"

#include <cstdlib>
#include <filesystem>

namespace engine {

namespace {
struct AppState {
    bool quitRequested = false;
    bool quitting = false;
    int exitCode = 0;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string version = "1.0.0";
    std::string identifier = "com.xq.cargame";
};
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
bool Application::isMobilePlatform() { return A().platform == RuntimePlatform::Android; }
RuntimePlatform Application::platform() { return A().platform; }
void Application::set_platform(RuntimePlatform p) { A().platform = p; }
std::string Application::version() { return A().version; }
void Application::set_version(std::string v) { A().version = std::move(v); }
std::string Application::identifier() { return A().identifier; }
void Application::set_identifier(std::string id) { A().identifier = std::move(id); }

std::string Application::persistentDataPath() {
    if (const char* d = std::getenv("CARGAME_DATA"); d && *d) return d;
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::filesystem::path(h) / ".local" / "share";
    else base = std::filesystem::temp_directory_path();
    return (base / "cargame").string();
}

void Application::Reset() {
    bool keepPlatform = true;
    auto platform = A().platform;
    A() = AppState();
    if (keepPlatform) A().platform = platform;
    quitting.Clear();
    focusChanged.Clear();
}

// Set by the quit hook runner.
void MarkApplicationQuitting() { A().quitting = true; }

}  // namespace engine

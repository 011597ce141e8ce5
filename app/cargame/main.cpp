// The game program.
//   cargame [--scene NAME] [--width W --height H] [--fullscreen]      a window, played in real time
//   cargame --screenshot FILE [--frames N] [--scene NAME]             N frames in a hidden window, then a PNG
//   cargame --headless [--frames N] [--scene NAME] [--dt SECONDS]     no window: scripted runs, tests and CI
//   cargame --headless --scene NAME --drive FILE --seconds S         a scripted drive, one JSON line a second
//   cargame [--screenshot FILE] --drive FILE [--seconds S]            the test drive scripted, in a window
// Until the game's own flow exists, the window opens the test drive map, played through the
// test-drive director (keys, mouse and on-screen controls).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/cargame/TestDriveDirector.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Window.h"
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"

namespace {

struct Options {
    bool headless = false;
    bool hidden = false;
    bool fullScreen = false;
    int frames = -1;
    float dt = 1.0f / 60.0f;
    int width = 1280;
    int height = 720;
    std::string scene;
    std::string screenshot;
    std::string drive;
    float seconds = 10.0f;
    bool secondsGiven = false;
};

// The map the window opens when no other is asked for.
constexpr const char* kDefaultScene = TestDriveDirector::kSceneName;

int Usage(const char* why) {
    std::fprintf(stderr,
                 "cargame: %s\nusage: cargame [--headless] [--frames N] [--scene NAME] [--dt SECONDS]\n"
                 "               [--screenshot FILE] [--width W] [--height H] [--hidden] [--fullscreen]\n"
                 "               [--drive FILE] [--seconds S]\n",
                 why);
    return 2;
}

bool ParseInt(std::string_view s, int& out, long lo, long hi) {
    char* end = nullptr;
    std::string str(s);
    long v = std::strtol(str.c_str(), &end, 10);
    if (end == str.c_str() || *end != 0 || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

int RunHeadless(const Options& o) {
    engine::Application::set_platform(engine::RuntimePlatform::Headless);
    TestDriveDirector::Install();
    if (!o.scene.empty() && !engine::SceneManager::LoadScene(o.scene)) return 2;
    int frames = o.frames < 0 ? 60 : o.frames;
    for (int f = 0; f < frames && !engine::Application::quitRequested(); ++f) engine::PlayerLoop::Frame(o.dt);
    engine::PlayerLoop::RunQuitHooks();
    engine::Log::Info("[cargame] ran " + std::to_string(engine::Time::frameCount()) + " frames");
    return engine::Application::exitCode();
}

int RunWindowed(const Options& o) {
    engine::Application::set_platform(engine::RuntimePlatform::LinuxPlayer);
    engine::WindowOptions w;
    w.width = o.width;
    w.height = o.height;
    w.fullScreen = o.fullScreen;
    bool shooting = !o.screenshot.empty();
    // A screenshot run is a scripted run: no need to show anything, and no waiting for vsync.
    w.hidden = o.hidden || shooting;
    w.vsync = !shooting;
    if (!engine::Window::Open(w)) {
        std::fprintf(stderr, "cargame: no window could be opened (try --headless)\n");
        return 1;
    }
    // A scripted drive is read before anything is loaded, so a bad file changes nothing.
    std::vector<TorvaCarScriptedDrive::Sample> script;
    if (!o.drive.empty()) {
        std::ifstream in(o.drive, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        std::string error = "cannot be read";
        if (!in || !TorvaCarScriptedDrive::Parse(text.str(), script, error)) {
            std::fprintf(stderr, "cargame: the drive file \"%s\" %s\n", o.drive.c_str(),
                         in ? ("is malformed: " + error).c_str() : error.c_str());
            engine::Window::Close();
            return 2;
        }
    }
    // Sound only for a player: scripted runs stay silent.
    if (!shooting) engine::AudioSystem::OpenDevice();
    TestDriveDirector::Install();
    const std::string scene = o.scene.empty() ? kDefaultScene : o.scene;
    if (!engine::SceneManager::LoadScene(scene)) {
        engine::Window::Close();
        return 2;
    }
    if (!o.drive.empty()) {
        TestDriveDirector* director = TestDriveDirector::Instance();
        if (!director) {
            std::fprintf(stderr, "cargame: --drive plays the \"%s\" map only\n",
                         TestDriveDirector::kSceneName);
            engine::Window::Close();
            return 2;
        }
        director->SetScript(std::move(script));
    }
    int frames = o.frames < 0 ? (shooting ? 1 : -1) : o.frames;
    const float endTime = o.secondsGiven ? engine::Time::time() + o.seconds : -1.0f;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (int f = 0; (frames < 0 || f < frames) && !engine::Application::quitRequested(); ++f) {
        if (endTime >= 0.0f && engine::Time::time() >= endTime) break;
        if (shooting && f == frames - 1) engine::ScreenCapture::CaptureScreenshot(o.screenshot);
        float dt = o.dt;
        if (!shooting) {
            // Real time, held within what the loop can step sensibly.
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (dt <= 0.0f) dt = 1e-4f;
            if (dt > 0.25f) dt = 0.25f;
        }
        engine::PlayerLoop::Frame(dt);
    }
    engine::PlayerLoop::RunQuitHooks();
    int code = engine::Application::exitCode();
    if (shooting && !engine::ScreenCapture::lastResult()) {
        std::fprintf(stderr, "cargame: the screenshot could not be written\n");
        code = code ? code : 1;
    }
    engine::Window::Close();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--hidden") {
            o.hidden = true;
        } else if (a == "--fullscreen") {
            o.fullScreen = true;
        } else if (a == "--frames") {
            const char* v = next();
            if (!v || !ParseInt(v, o.frames, 0, 100000000)) return Usage("--frames needs a whole number");
        } else if (a == "--width" || a == "--height") {
            const char* v = next();
            int& out = a == "--width" ? o.width : o.height;
            if (!v || !ParseInt(v, out, 16, 8192)) return Usage("--width/--height need 16..8192 pixels");
        } else if (a == "--scene") {
            const char* v = next();
            if (!v) return Usage("--scene needs a name");
            o.scene = v;
        } else if (a == "--screenshot") {
            const char* v = next();
            if (!v || !*v) return Usage("--screenshot needs a file name");
            o.screenshot = v;
        } else if (a == "--dt") {
            const char* v = next();
            char* end = nullptr;
            if (!v || (o.dt = std::strtof(v, &end), end == v || *end != 0 || !(o.dt > 0.0f) || o.dt > 1.0f))
                return Usage("--dt needs seconds in (0, 1]");
        } else if (a == "--drive") {
            const char* v = next();
            if (!v || !*v) return Usage("--drive needs a file name");
            o.drive = v;
        } else if (a == "--seconds") {
            const char* v = next();
            char* end = nullptr;
            if (!v || (o.seconds = std::strtof(v, &end),
                       end == v || *end != 0 || !(o.seconds > 0.0f) || o.seconds > 36000.0f))
                return Usage("--seconds needs a duration in (0, 36000]");
            o.secondsGiven = true;
        } else if (a == "--help" || a == "-h") {
            Usage("help");
            return 0;
        } else {
            return Usage(("unknown option " + std::string(a)).c_str());
        }
    }
    if (o.headless && !o.screenshot.empty()) return Usage("--screenshot needs a window: drop --headless");
    if (!o.drive.empty() && o.headless) {
        if (o.scene.empty()) return Usage("--drive needs --scene when headless");
        engine::Application::set_platform(engine::RuntimePlatform::Headless);
        return TorvaCarScriptedDrive::Run(o.scene, o.drive, o.seconds, std::cout, std::cerr);
    }
    return o.headless ? RunHeadless(o) : RunWindowed(o);
}

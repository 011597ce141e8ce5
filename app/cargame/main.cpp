// The game program: a window played in real time, a screenshot run, a headless run or a scripted
// drive. `cargame --help` lists the forms and every option (CommandLine.cpp declares them).
// Until the game's own flow exists, the window opens the test drive map, played through the
// test-drive director (keys, mouse and on-screen controls).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/cargame/CommandLine.h"
#include "app/cargame/RoomScriptSteps.h"
#include "app/cargame/ScriptDriver.h"
#include "app/cargame/TestDriveDirector.h"
#include "app/cargame/TestDriveScriptSteps.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Window.h"
#include "game/Game-Files/Scripts/GameFlow.h"
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"
#include "services/embedded/OnlineStartup.h"

namespace {

using Options = CommandLine::Options;

// The map a scripted drive plays when no other is asked for.
constexpr const char* kDefaultScene = TestDriveDirector::kSceneName;

// Without --scene (and without a drive) the game runs its own flow from the splash screen, or
// from the gameplay scene on --map's map.
bool StartScene(const Options& o) {
    if (!o.scene.empty() || !o.drive.empty())
        return engine::SceneManager::LoadScene(o.scene.empty() ? kDefaultScene : o.scene);
    std::string error;
    if (GameFlow::Start(o.map, error)) return true;
    std::fprintf(stderr, "cargame: %s\n", error.c_str());
    return false;
}

// A scripted session's steps, read and checked before anything is loaded (a bad file changes
// nothing); empty without --script.
std::string gScript;

// Plays the script on the loaded program; its status, or the program's own when it passed.
int RunScript(const Options& o, bool window) {
    ScriptDriver::Settings settings;
    settings.dt = o.dt;
    settings.window = window;
    const int code = ScriptDriver::Run(gScript, settings, std::cout, std::cerr);
    engine::PlayerLoop::RunQuitHooks();
    return code != ScriptDriver::kOk ? code : engine::Application::exitCode();
}

int RunHeadless(const Options& o) {
    engine::Application::set_platform(engine::RuntimePlatform::Headless);
    TestDriveDirector::Install();
    if (!StartScene(o)) return 2;
    if (!o.script.empty()) return RunScript(o, false);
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
    if (!shooting && o.script.empty()) engine::AudioSystem::OpenDevice();
    TestDriveDirector::Install();
    if (!StartScene(o)) {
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
    if (!o.script.empty()) {
        const int code = RunScript(o, true);
        engine::Window::Close();
        return code;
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
    if (const int code = CommandLine::Parse(argc, argv, o, std::cout, std::cerr); code != CommandLine::kRun)
        return code;
    if (!o.platform.empty()) engine::Application::set_platformOverride(engine::ParsePlatform(o.platform));
    TestDriveScriptSteps::Register();
    RoomScriptSteps::Register();
    if (!o.script.empty()) {
        std::ifstream in(o.script, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        std::string why = "it cannot be read";
        if (!in || ScriptDriver::Check(text.str(), why) != ScriptDriver::kOk) {
            std::cerr << "cargame: the script \"" << o.script << "\" is not played: " << why << "\n";
            return ScriptDriver::kMalformed;
        }
        gScript = text.str();
    }
    // Before anything reads stored settings: the profile picks where they live.
    std::string onlineError;
    // Scripted runs (a screenshot, a recorded drive) play alone: no servers for them.
    const bool scripted = !o.screenshot.empty() || !o.drive.empty();
    auto online = services::OnlineServices::Start({o.profile, o.roomServer, o.backend, !scripted}, &onlineError);
    if (!online) {
        std::fprintf(stderr, "cargame: %s\n", onlineError.c_str());
        return CommandLine::kUsage;
    }
    if (!o.drive.empty() && o.headless) {
        engine::Application::set_platform(engine::RuntimePlatform::Headless);
        return TorvaCarScriptedDrive::Run(o.scene, o.drive, o.seconds, std::cout, std::cerr);
    }
    return o.headless ? RunHeadless(o) : RunWindowed(o);
}

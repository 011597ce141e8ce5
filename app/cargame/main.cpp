// The game program. Headless form: runs the frame loop without a window for scripted runs,
// tests and CI:  cargame --headless [--frames N] [--scene NAME] [--dt SECONDS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace {

struct Options {
    bool headless = false;
    int frames = -1;
    float dt = 1.0f / 60.0f;
    std::string scene;
};

int Usage(const char* why) {
    std::fprintf(stderr, "cargame: %s\nusage: cargame [--headless] [--frames N] [--scene NAME] [--dt SECONDS]\n", why);
    return 2;
}

bool ParseInt(std::string_view s, int& out) {
    char* end = nullptr;
    std::string str(s);
    long v = std::strtol(str.c_str(), &end, 10);
    if (end == str.c_str() || *end != 0 || v < 0 || v > 100000000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const char* v = next();
            if (!v || !ParseInt(v, o.frames)) return Usage("--frames needs a whole number");
        } else if (a == "--scene") {
            const char* v = next();
            if (!v) return Usage("--scene needs a name");
            o.scene = v;
        } else if (a == "--dt") {
            const char* v = next();
            char* end = nullptr;
            if (!v || (o.dt = std::strtof(v, &end), end == v || o.dt <= 0.0f || o.dt > 1.0f))
                return Usage("--dt needs seconds in (0, 1]");
        } else if (a == "--help" || a == "-h") {
            Usage("help");
            return 0;
        } else {
            return Usage(("unknown option " + std::string(a)).c_str());
        }
    }
    engine::Application::set_platform(engine::RuntimePlatform::Headless);
    if (!o.scene.empty() && !engine::SceneManager::LoadScene(o.scene)) return 2;
    int frames = o.frames < 0 ? 60 : o.frames;
    for (int f = 0; f < frames && !engine::Application::quitRequested(); ++f) engine::PlayerLoop::Frame(o.dt);
    engine::PlayerLoop::RunQuitHooks();
    engine::Log::Info("[cargame] ran " + std::to_string(engine::Time::frameCount()) + " frames");
    return engine::Application::exitCode();
}

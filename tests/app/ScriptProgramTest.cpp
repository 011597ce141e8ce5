// The program's scripted sessions on the test drive map: the exit status and output of a script
// that passes, one whose step fails and a malformed one, headless and in a window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/Window.h"

namespace {

// Runs the real game program on script files and checks its exit status and what it printed. Play
// writes the script to disk, starts the program through the shell with its two output streams sent
// to files, waits for it and reads them back as an Outcome. One test goes through passing, failing
// and malformed scripts headless; the other takes a screenshot in a hidden window and is skipped
// without a display.
struct Outcome {
    int status;
    std::string out, err;
};

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Outcome Play(const std::string& name, const std::string& script, const std::string& flags) {
    const std::filesystem::path dir = std::filesystem::path(CARGAME_APP_OUT_DIR) / "scripts";
    std::filesystem::create_directories(dir);
    const auto file = dir / (name + ".json"), out = dir / (name + ".out"), err = dir / (name + ".err");
    // The temporary stream closes at the end of this statement, so the script is written out
    // before the program opens it.
    std::ofstream(file) << script;
    setenv("CARGAME_CONTENT_DIR", CARGAME_CONTENT_DIR, 1);
    setenv("CARGAME_AUDIO", "off", 1);
    const std::string command = std::string("'") + CARGAME_PROGRAM + "' " + flags +
                                " --scene TestDrive --script '" + file.string() + "' > '" + out.string() +
                                "' 2> '" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // system() returns a wait status, not the exit code; -1 stands for a command that did not exit
    // normally.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

TEST(ScriptProgram, ExitStatusesHeadless) {
    struct Case {
        const char* name;
        const char* script;
        int status;
        const char* says;  // in stdout for 0, else in stderr
    };
    // Status 3 marks a failed step and 2 a malformed script; a drive step with text for its
    // throttle counts as malformed.
    const Case cases[] = {
        {"press-and-dump",
         R"([{"t": 0.2, "drive": {"throttle": 1}}, {"t": 0.5, "press": "Brake Pedal"}, {"t": 1, "dump": true}])",
         0, R"("name":"Gas Pedal")"},
        {"missing", R"([{"t": 0.5, "press": "No Such Button"}])", 3, "there is no object \"No Such Button\""},
        {"headless-shot", R"([{"t": 0, "screenshot": "never.png"}])", 3, "needs a window"},
        {"bad-drive", R"([{"t": 0, "drive": {"throttle": "full"}}])", 2, "drive's inputs"},
        {"malformed", R"([{"t": 0, "press": "Gas Pedal"})", 2, "not JSON"},
    };
    for (const Case& c : cases) {
        const Outcome r = Play(c.name, c.script, "--headless");
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos)
            << c.name << ": " << r.out << r.err;
    }
}

TEST(ScriptProgram, ScreenshotStepInAWindow) {
    if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display to render on";
    const std::filesystem::path shot =
        std::filesystem::path(CARGAME_APP_OUT_DIR) / "scripts" / "step-shot.png";
    // A picture left by an earlier run would satisfy the check below, so it is removed first.
    std::filesystem::remove(shot);
    const Outcome r =
        Play("window-shot",
             R"([{"t": 0.1, "press": "Gas Pedal"}, {"t": 0.2, "screenshot": ")" + shot.string() + R"("}])",
             "--hidden --width 960 --height 540");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace

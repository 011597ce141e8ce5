/*
 * Turns argv into an Options value, or into an exit status with a message. Parse names the program
 * through Describe, binds each option to its field through Declare, lets CLI11 fill and check them
 * one at a time, and then has CheckCombination judge them together. Help builds the same parser
 * around throwaway options, so its text matches what --help prints.
 */
#include "app/cargame/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace {

// A number in (lo, hi], or [lo, hi] when `withLow`; NaN and infinities never pass.
CLI::Validator Within(double lo, double hi, bool withLow) {
    // Serves both the help text and the error message, so the two state the same range.
    const std::string desc = std::string(withLow ? "[" : "(") + CLI::detail::to_string(lo) + ", " +
                             CLI::detail::to_string(hi) + "]";
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            // strtod stops at the first character it cannot use, so empty text and trailing
            // letters as in 12x are refused. It also accepts nan and inf, which isfinite turns
            // away.
            const bool number = end != text.c_str() && *end == 0 && std::isfinite(v);
            // An empty string tells CLI11 the value is good. With (0, 1], 0 is refused and 1
            // passes.
            if (number && (withLow ? v >= lo : v > lo) && v <= hi) return {};
            return "needs a number in " + desc + ", not \"" + text + "\"";
        },
        desc);
}

// An empty field means the option was not given, so an explicit empty value would be silently
// ignored later. This refuses it at once.
const CLI::Validator kNotEmpty(
    [](std::string& text) -> std::string { return text.empty() ? "needs a value" : std::string(); }, "");

// CLI11 keeps references to the fields of o and writes them during parsing, so o must stay alive
// as long as app is used.
void Declare(CLI::App& app, CommandLine::Options& o) {
    // Options copy these defaults when they are added, so this has to come first. A repeated
    // option then takes its last value: --width 800 --width 1024 gives 1024.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // clang-format off
    app.add_flag("--headless", o.headless, "no window: scripted runs, tests and CI");
    // The range starts at 0, so the -1 that marks a missing option cannot be typed.
    app.add_option("--frames", o.frames, "frames to run (headless: 60, screenshot: 1, window: until closed)")->check(CLI::Range(0, 100000000));
    app.add_option("--scene", o.scene, "the scene to load (by default the game starts at the splash screen)");
    app.add_option("--map", o.map, "start the gameplay scene on this map directly (an offline free drive)")->check(kNotEmpty);
    app.add_option("--dt", o.dt, "seconds per frame in stepped runs")->check(Within(0.0, 1.0, false));
    app.add_option("--screenshot", o.screenshot, "run hidden and write the last frame to this PNG file")->check(kNotEmpty);
    app.add_option("--width", o.width, "window width in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--height", o.height, "window height in pixels")->check(CLI::Range(16, 8192));
    app.add_flag("--hidden", o.hidden, "open the window hidden");
    app.add_flag("--fullscreen", o.fullScreen, "open the window full screen");
    app.add_option("--drive", o.drive, "drive the car with the timed inputs of this JSON file")->check(kNotEmpty);
    app.add_option("--profile", o.profile, "play as this profile: its own record, settings and sign-in")->check(kNotEmpty);
    app.add_option("--room-server", o.roomServer, "the room server at HOST:PORT instead of the settings' one")->check(kNotEmpty);
    app.add_option("--backend", o.backend, "the backend at this URL (http://HOST:PORT) instead of the settings' one")->check(kNotEmpty);
    // The callback runs only when the option is present. It tells a typed 10 from the default 10.
    app.add_option("--seconds", o.seconds, "how long a drive runs")->check(Within(0.0, 36000.0, false))->each([&o](const std::string&) { o.secondsGiven = true; });
    app.add_option("--script", o.script, "play the timed steps of this JSON file (presses, typing, dumps, ...)")->check(kNotEmpty);
    // Names are matched without regard to case.
    app.add_option("--platform", o.platform, "act as this platform: LinuxPlayer, Android, IPhonePlayer or Headless")->check(CLI::IsMember({"LinuxPlayer", "Android", "IPhonePlayer", "Headless"}, CLI::ignore_case));
    // clang-format on
}

// Shared by Parse and Help. The fixed name keeps the help the same however the program was
// started.
CLI::App& Describe(CLI::App& app) {
    app.name("cargame");
    app.description("The car game. Without options it opens a window on the splash screen.");
    app.footer(
        "Forms:\n"
        "  cargame [--scene NAME | --map NAME] [--width W --height H]    a window, played in real time\n"
        "  cargame --screenshot FILE [--frames N] [--scene NAME]          N frames in a hidden window, then "
        "a PNG\n"
        "  cargame --headless [--frames N] [--scene NAME] [--dt SECONDS]  no window\n"
        "  cargame --headless --scene NAME --drive FILE --seconds S      a scripted drive, one JSON line a "
        "second\n"
        "  cargame [--screenshot FILE] --drive FILE [--seconds S]         the test drive scripted, in a "
        "window\n"
        "  cargame [--headless] [--scene NAME] --script FILE              a scripted session (exit 2: "
        "malformed,\n"
        "                                                                 3: a step failed)");
    return app;
}

// Rules between options that CLI11 cannot say by itself.
std::string CheckCombination(const CommandLine::Options& o) {
    // The first broken rule is the one reported; an empty result means the combination is allowed.
    if (o.headless && !o.screenshot.empty()) return "--screenshot needs a window: drop --headless";
    if (o.headless && !o.drive.empty() && o.scene.empty()) return "--drive needs --scene when headless";
    if (!o.script.empty() && !o.drive.empty())
        return "--script and --drive: give the drive as the script's drive steps";
    if (!o.script.empty() && !o.screenshot.empty())
        return "--script and --screenshot: use the script's screenshot steps";
    // Any value from 0 up means --frames was given, so even --frames 0 conflicts with a script.
    if (!o.script.empty() && o.frames >= 0)
        return "--script and --frames: the script decides when the run ends";
    if (!o.map.empty() && (!o.scene.empty() || !o.drive.empty()))
        return "--map starts the game's own flow: drop --scene and --drive";
    return {};
}

}  // namespace

int CommandLine::Parse(int argc, const char* const* argv, Options& o, std::ostream& out, std::ostream& err) {
    CLI::App app;
    Describe(app);
    Declare(app, o);
    try {
        // The help request is itself a kind of ParseError in CLI11, so it must be caught first or
        // --help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "cargame: " << e.what() << "\nRun with --help for the options.\n";
        return kUsage;
    }
    // Runs only after a successful parse, when each value is known to be valid alone. On failure o
    // is already filled, so callers should go by the return value.
    if (const std::string why = CheckCombination(o); !why.empty()) {
        err << "cargame: " << why << "\nRun with --help for the options.\n";
        return kUsage;
    }
    return kRun;
}

std::string CommandLine::Help() {
    CLI::App app;
    // Declare needs fields to bind to; nothing is parsed into them.
    Options o;
    Describe(app);
    Declare(app, o);
    return app.help();
}

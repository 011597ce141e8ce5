#pragma once
// The game program's command line. Every option is declared once, in CommandLine.cpp's
// Declare(): adding one is its field below and one line there; `--help` lists it from then on.
#include <iosfwd>
#include <string>

class CommandLine {
public:
    struct Options {
        bool headless = false;
        bool hidden = false;
        bool fullScreen = false;
        int frames = -1;  // -1: the form's own default
        float dt = 1.0f / 60.0f;
        int width = 1280;
        int height = 720;
        std::string scene;
        std::string map;
        std::string screenshot;
        std::string drive;
        float seconds = 10.0f;
        bool secondsGiven = false;
        // Online: the profile (its own record, settings and sign-in) and servers run apart.
        std::string profile;
        std::string roomServer;  // HOST:PORT
        std::string backend;     // http://HOST:PORT
        std::string script;
        std::string platform;  // act as this platform (tests of phone-only behaviour)
    };

    // Returned by Parse when the program should go on and run.
    static constexpr int kRun = -1;
    // The exit status of a bad command line.
    static constexpr int kUsage = 2;

    // Reads argv into `o`. kRun to go on; else the program's exit status: 0 after printing the
    // help to `out`, kUsage after printing what was wrong (and how to ask for help) to `err`.
    static int Parse(int argc, const char* const* argv, Options& o, std::ostream& out, std::ostream& err);
    // The text `--help` prints.
    static std::string Help();
};

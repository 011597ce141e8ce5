// The game program's command line: what each option accepts on both sides of its limits, the
// rules between options, and the help listing every option.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/cargame/CommandLine.h"

namespace {

// Runs the command-line parser in memory and checks its exit code, parsed options and text.
// ParseArgs builds an argv, hands the parser two string streams in place of the console and
// returns the lot as one Parsed. The tests then cover a table of accepted and refused argument
// lists, the values stored for accepted ones and the defaults, and the help text. The game itself
// is not launched, so a case costs only a parse.
struct Parsed {
    int code;
    CommandLine::Options o;
    std::string out, err;
};

// Takes the arguments without the program name, which it puts in front as argv[0], so an empty
// list stands for a bare start of the program.
Parsed ParseArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "cargame");
    std::vector<const char*> argv;
    // The pointers refer to the strings inside args, so the program name has to be inserted before
    // this loop: an insertion afterwards could move the strings and leave the pointers dangling.
    for (const auto& a : args) argv.push_back(a.c_str());
    Parsed p;
    std::ostringstream out, err;
    p.code = CommandLine::Parse(static_cast<int>(argv.size()), argv.data(), p.o, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(CommandLine, LimitsOnBothSides) {
    struct Case {
        std::vector<std::string> args;
        bool runs;
    };
    // Limits come in pairs where both sides matter: 100000000 frames run and 100000001 do not, a
    // width of 16 runs and 15 does not. Combinations are judged too: --headless with --drive is
    // refused until --scene TestDrive joins them.
    const Case cases[] = {
        {{}, true},
        {{"--frames", "0"}, true},
        {{"--frames", "100000000"}, true},
        {{"--frames", "100000001"}, false},
        {{"--frames", "-1"}, false},
        {{"--frames", "2.5"}, false},
        {{"--frames"}, false},
        {{"--width", "16", "--height", "8192"}, true},
        {{"--width", "15"}, false},
        {{"--height", "8193"}, false},
        {{"--dt", "1"}, true},
        {{"--dt", "0.0001"}, true},
        {{"--dt", "0"}, false},
        {{"--dt", "1.001"}, false},
        {{"--dt", "nan"}, false},
        {{"--seconds", "36000"}, true},
        {{"--seconds", "36000.5"}, false},
        {{"--seconds", "inf"}, false},
        {{"--screenshot", "a.png"}, true},
        {{"--screenshot", ""}, false},
        {{"--drive", ""}, false},
        {{"--unknown"}, false},
        {{"stray"}, false},
        {{"--headless", "--screenshot", "a.png"}, false},
        {{"--headless", "--drive", "d.json"}, false},
        {{"--headless", "--drive", "d.json", "--scene", "TestDrive"}, true},
        {{"--headless", "--script", "s.json"}, true},
        {{"--script", "s.json", "--scene", "TestDrive"}, true},
        {{"--script", ""}, false},
        {{"--script", "s.json", "--drive", "d.json"}, false},
        {{"--script", "s.json", "--screenshot", "a.png"}, false},
        {{"--headless", "--script", "s.json", "--frames", "3"}, false},
        {{"--platform", "IPhonePlayer"}, true},
        {{"--platform", "android"}, true},
        {{"--platform", "windows"}, false},
        {{"--platform", ""}, false},
        {{"--headless", "--map", "TestMap"}, true},
        {{"--map", "TestMap", "--script", "s.json"}, true},
        {{"--map", ""}, false},
        {{"--map", "TestMap", "--scene", "TestDrive"}, false},
        {{"--map", "TestMap", "--drive", "d.json"}, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += "'" + a + "' ";
        const Parsed p = ParseArgs(c.args);
        EXPECT_EQ(p.code, c.runs ? CommandLine::kRun : CommandLine::kUsage) << line << p.err;
        // A refusal must also point the user to --help in its error text.
        if (!c.runs) {
            EXPECT_NE(p.err.find("--help"), std::string::npos) << line;
        }
    }
}

TEST(CommandLine, ValuesReachTheOptions) {
    const Parsed p = ParseArgs({"--headless", "--frames", "2", "--frames", "5", "--scene", "Yard", "--dt",
                                "0.5", "--seconds", "3", "--drive", "d.json"});
    ASSERT_EQ(p.code, CommandLine::kRun) << p.err;
    EXPECT_TRUE(p.o.headless);
    EXPECT_EQ(p.o.frames, 5);  // the last one given holds
    EXPECT_EQ(p.o.scene, "Yard");
    EXPECT_FLOAT_EQ(p.o.dt, 0.5f);
    EXPECT_TRUE(p.o.secondsGiven);
    EXPECT_FLOAT_EQ(p.o.seconds, 3.0f);
    EXPECT_EQ(p.o.drive, "d.json");

    // With no arguments frames stays at -1, a value --frames itself refuses, so an absent option
    // can be told from an explicit 0.
    const Parsed none = ParseArgs({});
    EXPECT_FALSE(none.o.secondsGiven);
    EXPECT_EQ(none.o.frames, -1);
    EXPECT_FALSE(none.o.headless);
}

TEST(CommandLine, HelpListsEveryOption) {
    const Parsed p = ParseArgs({"--help"});
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.out, CommandLine::Help());
    for (const char* name : {"--help", "--headless", "--frames", "--scene", "--dt", "--screenshot", "--width",
                             "--height", "--hidden", "--fullscreen", "--drive", "--seconds", "--script", "--map"})
        EXPECT_NE(p.out.find(name), std::string::npos) << name;
}

}  // namespace

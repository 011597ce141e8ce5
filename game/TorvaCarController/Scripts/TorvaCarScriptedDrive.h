#pragma once
// A scripted drive, for tests, benchmarks and anyone tuning a car: loads a scene, finds its
// car and feeds it a timed list of inputs with the frame loop stepped by hand, printing one
// JSON line per simulated second (and a last one at the end).
//
// The input file is a JSON list of {"t": seconds, "throttle", "brake", "steer", "handbrake",
// "clutch", "boost"}; each entry holds from its time until the next one. Missing values are 0,
// unknown fields are skipped.
#include <iosfwd>
#include <string>
#include <vector>

class TorvaCarControllerV;

class TorvaCarScriptedDrive {
public:
    struct Sample {
        float t = 0.0f;
        float throttle = 0.0f;
        float brake = 0.0f;
        float steer = 0.0f;
        float handbrake = 0.0f;
        float clutch = 0.0f;
        float boost = 0.0f;
    };

    // Exit statuses of Run.
    static constexpr int kOk = 0;
    static constexpr int kNoScene = 1;
    static constexpr int kBadInput = 2;

    // False with a message naming the fault when the text is not such a list (times must be
    // finite, not negative and in order).
    static bool Parse(const std::string& text, std::vector<Sample>& out, std::string& error);
    // The sample in force at time t (the last one whose time has come; none before the first).
    static const Sample* At(const std::vector<Sample>& samples, float t);

    // Loads `scene`, drives its first car for `seconds` with the inputs of `driveFile`.
    static int Run(const std::string& scene, const std::string& driveFile, float seconds, std::ostream& out,
                   std::ostream& err);
    // The same with the inputs given as text.
    static int RunText(const std::string& scene, const std::string& driveText, float seconds, std::ostream& out,
                       std::ostream& err);
    // Drives an already loaded car (fixed steps of 0.02 s, one per frame).
    static void Drive(TorvaCarControllerV* car, const std::vector<Sample>& samples, float seconds,
                      std::ostream& out);
    // One line of the report.
    static std::string ReportLine(TorvaCarControllerV* car, float t);
};

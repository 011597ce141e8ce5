/*
 * Adds the "drive" step to scripted sessions, so that a script can hold the test drive car's
 * inputs from a given moment. ReadSample turns a step's fields into one drive sample, and both
 * callbacks go through it: check to report what is wrong with a step, start to read the step again
 * and hand the sample to the running director. Nothing is kept between the two calls.
 */
#include "app/cargame/TestDriveScriptSteps.h"

#include <string>
#include <vector>

#include "app/cargame/ScriptDriver.h"
#include "app/cargame/TestDriveDirector.h"
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"

namespace {

// The step's inputs as one sample of a drive file, so both read the fields the same way.
bool ReadSample(const engine::Json& step, TorvaCarScriptedDrive::Sample& sample, std::string& why) {
    const engine::Json& fields = step["drive"];
    if (!fields.is_object()) {
        why = "drive needs an object of inputs (throttle, brake, steer, handbrake, clutch, boost)";
        return false;
    }
    if (fields.contains("t")) {
        why = "drive's inputs take no \"t\": the step's own time is when they start";
        return false;
    }
    engine::Json one = fields;
    // Parse reads a whole drive file, so the fields are copied, given time 0 and wrapped in an
    // array of one: {"throttle": 1} goes in as [{"t": 0, "throttle": 1}].
    one["t"] = 0;
    std::vector<TorvaCarScriptedDrive::Sample> samples;
    if (!TorvaCarScriptedDrive::Parse(engine::Json::array({one}).dump(), samples, why) ||
        samples.size() != 1) {
        why = "drive's inputs: " + why;
        return false;
    }
    sample = samples.front();
    return true;
}

}  // namespace

void TestDriveScriptSteps::Register() {
    using Outcome = ScriptDriver::Outcome;
    ScriptDriver::StepKind drive;
    drive.check = [](const engine::Json& step) {
        TorvaCarScriptedDrive::Sample sample;
        std::string why;
        // An empty string means the step is accepted.
        return ReadSample(step, sample, why) ? std::string() : why;
    };
    drive.start = [](const engine::Json& step, ScriptDriver::Session&) {
        TorvaCarScriptedDrive::Sample sample;
        std::string why;
        if (!ReadSample(step, sample, why)) return Outcome::Fail(why);
        TestDriveDirector* director = TestDriveDirector::Instance();
        if (!director)
            return Outcome::Fail(std::string("no test drive is running (the \"") +
                                 TestDriveDirector::kSceneName + "\" map)");
        if (!director->car()) return Outcome::Fail("the map has no car to drive");
        // Holds from now (the director's script restarts its clock) until the next drive step.
        director->SetScript({sample});
        return Outcome::Done();
    };
    ScriptDriver::RegisterStep("drive", std::move(drive));
}

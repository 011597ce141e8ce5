/*
 * Plays a timed list of inputs into a scene's car while stepping the frame loop by hand, and
 * writes the car's state as JSON lines. The text is turned into samples and checked first, then
 * the scene is loaded and its car looked up. The drive loop then picks the sample in force, hands
 * it to the car, steps one frame and reports at intervals. Bad input and a missing scene or car
 * end the run with a message and an exit status before a frame is stepped.
 */
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/VehicleController/CarController.h"
#include "engine/core/Transform.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarInputs.h"

namespace {

// Used both as the fixed time step and as the frame length, so the two advance together and 50
// frames make one simulated second.
constexpr float kStep = 0.02f;

// A missing key counts as success and leaves out as it was, which is how the defaults of Sample
// survive. The error text is written only when false is returned.
bool ReadNumber(const engine::Json& e, const char* key, float& out, size_t index, std::string& error) {
    auto it = e.find(key);
    if (it == e.end()) return true;
    if (!it->is_number()) {
        error = "entry " + std::to_string(index) + ": \"" + key + "\" must be a number";
        return false;
    }
    out = it->get<float>();
    // JSON numbers are read as doubles, so 1e39 parses well but does not fit a float; the finite
    // check turns it away here.
    if (!std::isfinite(out)) {
        error = "entry " + std::to_string(index) + ": \"" + key + "\" is out of range";
        return false;
    }
    return true;
}

// Rounded in double precision, so the report prints short numbers.
double Rounded(float v, double unit) { return std::round(static_cast<double>(v) / unit) * unit; }

}  // namespace

bool TorvaCarScriptedDrive::Parse(const std::string& text, std::vector<Sample>& out, std::string& error) {
    out.clear();
    // With exceptions switched off, a syntax error comes back as a discarded value instead of
    // being thrown.
    engine::Json j = engine::Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_array()) {
        error = "expected a list of timed inputs";
        return false;
    }
    float lastT = 0.0f;
    for (size_t i = 0; i < j.size(); ++i) {
        const engine::Json& e = j[i];
        if (!e.is_object()) {
            error = "entry " + std::to_string(i) + " is not an object";
            return false;
        }
        // Checked separately because ReadNumber() accepts a missing key, which would quietly place
        // the entry at time 0.
        if (!e.contains("t")) {
            error = "entry " + std::to_string(i) + " has no \"t\"";
            return false;
        }
        Sample s;
        if (!ReadNumber(e, "t", s.t, i, error) || !ReadNumber(e, "throttle", s.throttle, i, error) ||
            !ReadNumber(e, "brake", s.brake, i, error) || !ReadNumber(e, "steer", s.steer, i, error) ||
            !ReadNumber(e, "handbrake", s.handbrake, i, error) || !ReadNumber(e, "clutch", s.clutch, i, error) ||
            !ReadNumber(e, "boost", s.boost, i, error))
            return false;
        if (s.t < 0.0f) {
            error = "entry " + std::to_string(i) + ": \"t\" is negative";
            return false;
        }
        // Equal times are accepted. At() then settles on the later of the two entries.
        if (i > 0 && s.t < lastT) {
            error = "entry " + std::to_string(i) + ": times must not go back";
            return false;
        }
        lastT = s.t;
        out.push_back(s);
    }
    return true;
}

// Stops at the first sample that is still to come, so the list must be in time order, as Parse()
// ensures. The pointer leads into the vector and holds only while that is unchanged.
const TorvaCarScriptedDrive::Sample* TorvaCarScriptedDrive::At(const std::vector<Sample>& samples, float t) {
    const Sample* current = nullptr;
    for (const Sample& s : samples) {
        // The small tolerance absorbs float rounding in frame times: a sample at 0.06 still starts
        // on its own frame if the computed time falls a hair short.
        if (s.t > t + 1e-4f) break;
        current = &s;
    }
    return current;
}

std::string TorvaCarScriptedDrive::ReportLine(TorvaCarControllerV* car, float t) {
    engine::Vector3 p = car->transform()->position();
    engine::Json line = engine::Json::object();
    line["t"] = Rounded(t, 0.01);
    line["speed_kmh"] = Rounded(car->speed, 0.01);
    line["rpm"] = Rounded(car->engineRPM, 1.0);
    line["gear"] = car->currentGear;
    line["direction"] = car->direction;
    line["x"] = Rounded(p.x, 0.001);
    line["y"] = Rounded(p.y, 0.001);
    line["z"] = Rounded(p.z, 0.001);
    line["drift"] = car->driftingNow;
    return line.dump();
}

void TorvaCarScriptedDrive::Drive(TorvaCarControllerV* car, const std::vector<Sample>& samples, float seconds,
                                  std::ostream& out) {
    engine::Ref<TorvaCarControllerV> ref = car;
    // The samples drive the car: the player-car wrapper's own reading stands aside.
    if (car)
        if (auto* wrapper = car->GetComponent<XQ::VehicleController::CarController>()) wrapper->OverrideInputs = true;
    // Rounded, not cut off, because the division may land just under a whole number. For 2.5
    // seconds this gives 125 frames, with report lines at 1, 2 and 2.5 seconds.
    int frames = static_cast<int>(std::lround(seconds / kStep));
    const Sample* applied = nullptr;
    for (int f = 1; f <= frames && ref; ++f) {
        // A frame takes the inputs in force at its start, so a sample at 0 already acts on frame
        // 1. The report below uses the time at the frame's end.
        float t = static_cast<float>(f - 1) * kStep;
        const Sample* s = At(samples, t);
        // Comparing addresses is enough to notice a new sample. Before the first one both pointers
        // are null, so inputs the car already has are kept and a default record is made only if it
        // has none.
        if (s != applied || !ref->inputs) {
            // A fresh record for every change; the car only reads it.
            auto in = std::make_shared<TorvaCarInputs>();
            if (s) {
                in->throttleInput = s->throttle;
                in->brakeInput = s->brake;
                in->steerInput = s->steer;
                in->handbrakeInput = s->handbrake;
                in->clutchInput = s->clutch;
                in->boostInput = s->boost;
            }
            ref->inputs = in;
            applied = s;
        }
        engine::PlayerLoop::Step(1, kStep);
        // The car is tested again because the step just run may have removed it.
        if (ref && (f % 50 == 0 || f == frames)) out << ReportLine(ref.get(), static_cast<float>(f) * kStep) << "\n";
    }
    out.flush();
}

int TorvaCarScriptedDrive::RunText(const std::string& scene, const std::string& driveText, float seconds,
                                   std::ostream& out, std::ostream& err) {
    std::vector<Sample> samples;
    std::string error;
    if (!Parse(driveText, samples, error)) {
        err << "cargame: the drive file is malformed: " << error << "\n";
        return kBadInput;
    }
    // Written as a negated comparison so that NaN is refused too. The upper limit amounts to
    // 1,800,000 frames.
    if (!(seconds > 0.0f) || seconds > 36000.0f) {
        err << "cargame: --seconds needs a duration in (0, 36000]\n";
        return kBadInput;
    }
    engine::Time::set_fixedDeltaTime(kStep);
    if (!engine::SceneManager::LoadScene(scene)) {
        err << "cargame: no scene \"" << scene << "\"\n";
        return kNoScene;
    }
    TorvaCarControllerV* car = engine::FindObjectOfType<TorvaCarControllerV>();
    if (!car) {
        err << "cargame: the scene \"" << scene << "\" has no car\n";
        return kNoScene;
    }
    Drive(car, samples, seconds, out);
    return kOk;
}

int TorvaCarScriptedDrive::Run(const std::string& scene, const std::string& driveFile, float seconds,
                               std::ostream& out, std::ostream& err) {
    // Opened in binary so the parser gets the bytes as stored, without line-end translation.
    std::ifstream in(driveFile, std::ios::binary);
    if (!in) {
        err << "cargame: the drive file \"" << driveFile << "\" cannot be read\n";
        return kBadInput;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return RunText(scene, text.str(), seconds, out, err);
}

#pragma once
// A scripted session: a JSON list of timed steps played against the running program with the
// frame loop stepped by hand, for tests and for anyone checking a flow without a person at the
// mouse. It knows the engine only; the game adds its own step kinds (see RegisterStep).
//
//   [{"t": 0,   "wait_for": "Main Menu"},
//    {"t": 0.5, "press": "Main Menu/Play"},
//    {"t": 1,   "type": {"field": "Name", "text": "Kelvo"}},
//    {"t": 2,   "hold": "Gas", "for": 1.5},
//    {"t": 4,   "dump": true}]
//
// "t" is seconds from the start of the script on the driver's own clock, frames times dt of
// unscaled time, so runs are deterministic and a paused game (time scale 0) still moves on.
// Steps start in order, each once its time has come and the one before it has finished; a
// "hold" runs beside the steps after it. Built-in kinds:
//   press      a finger taps the object's centre (down, one frame, up): the step fails when the
//              object is missing, hidden, not interactable, covered or blocked there, or the
//              press went elsewhere
//   type       {"field", "text"}: taps the input field, then types the text over what it held
//   hold       a finger on the object for "for" seconds (same checks as press)
//   wait_for   until the object is active, at most "timeout" seconds (default 10)
//   dump       prints the visible screen as one JSON line (see Dump)
//   screenshot writes a PNG of the frame (needs a window)
// Objects are named by name or by path ("Canvas/Panel/Play"); inactive ones are found too, so
// a failure can say an object is hidden rather than missing.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/math/Vector2.h"

namespace engine {
class GameObject;
}

class ScriptDriver {
public:
    static constexpr int kOk = 0;
    static constexpr int kMalformed = 2;   // unreadable or malformed: nothing was run
    static constexpr int kStepFailed = 3;  // a step failed: which and why went to the error stream

    struct Settings {
        float dt = 1.0f / 60.0f;  // seconds per frame
        bool window = false;      // screenshots need one
        // Runs one frame; the loop's own frame by default.
        std::function<void(float dt)> frame;
    };

    // What a running step sees.
    class Session {
    public:
        float time() const { return clock_; }
        const Settings& settings() const { return settings_; }
        std::ostream& out() { return out_; }
        // A finger of its own, clear of real finger ids, down at a screen point; its id.
        int FingerDown(engine::Vector2 point);
        void FingerUp(int finger);

    private:
        friend class ScriptDriver;
        Session(const Settings& s, std::ostream& out) : settings_(s), out_(out) {}
        Settings settings_;
        std::ostream& out_;
        float clock_ = 0.0f;
        int nextFinger_ = 1000;
        std::vector<std::pair<int, engine::Vector2>> down_;  // lifted when the run ends
    };

    // Where a step has got to. Running steps are asked again after each frame.
    struct Outcome {
        enum class State { Done, Failed, Running };
        using Next = std::function<Outcome(Session&)>;
        State state = State::Done;
        std::string why;      // Failed: what went wrong
        Next next;            // Running: asked after the next frame
        bool beside = false;  // Running beside the steps after it
        static Outcome Done() { return {}; }
        static Outcome Fail(std::string why) { return {State::Failed, std::move(why), nullptr, false}; }
        static Outcome Wait(Next next) { return {State::Running, {}, std::move(next), false}; }
        static Outcome Beside(Next next) { return {State::Running, {}, std::move(next), true}; }
    };

    struct StepKind {
        // Checks the step's fields when the file is read: empty when fine, else what is wrong
        // (the file is then malformed). May be empty.
        std::function<std::string(const engine::Json& step)> check;
        // Starts the step at its time.
        std::function<Outcome(const engine::Json& step, Session&)> start;
        // Keys a step of this kind may carry beside "t" and its own key ("for", "timeout").
        std::vector<std::string> fields;
    };
    // A step kind under the key that names it in a step ("press", "drive", ...); a kind of
    // the same key is replaced. The built-in kinds are there from the start.
    static void RegisterStep(const std::string& key, StepKind kind);
    static bool HasStep(std::string_view key);

    // Checks the whole script without running it: kOk, or kMalformed with why.
    static int Check(const std::string& text, std::string& why);
    // Checks, then plays the script. Failures and malformed files go to `err`; dumps to `out`.
    static int Run(const std::string& text, const Settings& settings, std::ostream& out, std::ostream& err);
    static int RunFile(const std::string& path, const Settings& settings, std::ostream& out,
                       std::ostream& err);

    // ---- for step kinds ----
    // By name or path, active objects first, then inactive ones; null when none.
    static engine::GameObject* FindObject(std::string_view nameOrPath);
    // Why a finger at the object's centre would not press it, empty when it would; `point`
    // gets the screen point.
    static std::string WhyNotPressable(engine::GameObject* go, engine::Vector2& point);
    // Looks the object up and checks it can be pressed: empty when fine.
    static std::string Pressable(std::string_view nameOrPath, engine::GameObject*& go,
                                 engine::Vector2& point);
    // The visible screen as one JSON object: {"t", "canvases": [{"name", "sortingOrder"}],
    // "buttons": [{"name", "path", "type", "label", "interactable"}], "texts": [{"path", "text"}]}.
    static engine::Json Dump(float t);
    // An object's path from its root ("Canvas/Panel/Play").
    static std::string PathOf(const engine::GameObject* go);
};

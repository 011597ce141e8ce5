/*
 * Runs a JSON list of timed steps against the game by feeding touches and text into its input and
 * stepping its frames. The whole script is parsed and checked against a table of step kinds before
 * the first step starts. The run loop then starts the steps that are due, runs a frame, moves the
 * script clock and polls the steps still under way. A step's start function returns an outcome:
 * done, failed, or a function to call after the next frame, either blocking the script or running
 * beside it. The later part finds objects, explains why one cannot be pressed, and describes the
 * screen as JSON.
 */
#include "app/cargame/ScriptDriver.h"

#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

using engine::GameObject;
using engine::Json;
using engine::Vector2;
using Outcome = ScriptDriver::Outcome;
using Session = ScriptDriver::Session;

namespace {

// The longest time a script may name (and the longest hold or wait): ten hours.
constexpr double kLongest = 36000.0;

using Kind = ScriptDriver::StepKind;

std::map<std::string, Kind, std::less<>>& Kinds();

std::string Quoted(std::string_view s) {
    // Dumping as JSON adds the quotes and escapes any quote or line break in the name, so a
    // message stays on one line.
    return Json(std::string(s)).dump();
}

std::string Seconds(double t) {
    std::ostringstream o;
    o << t << " s";
    return o.str();
}

std::string PointText(Vector2 p) {
    std::ostringstream o;
    o << "(" << p.x << ", " << p.y << ")";
    return o.str();
}

// An object counts as within itself; a null `go` is within nothing.
bool IsWithin(const GameObject* go, const GameObject* root) {
    for (const engine::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == root) return true;
    return false;
}

// A number field in (0, kLongest], or its default when absent; empty when fine.
std::string CheckSeconds(const Json& step, const char* key, bool required) {
    if (!step.contains(key)) return required ? std::string("needs \"") + key + "\" (seconds)" : std::string();
    const Json& v = step[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() <= 0.0 ||
        v.get<double>() > kLongest)
        return std::string("\"") + key + "\" needs seconds in (0, 36000]";
    return {};
}

std::string CheckName(const Json& v, const char* what) {
    if (!v.is_string() || v.get<std::string>().empty())
        return std::string(what) + " needs an object name or path";
    return {};
}

// ---- fingers -----------------------------------------------------------------------------------

// After the frame of a finger's down: whether the press reached the object.
std::string CheckPressReached(int finger, GameObject* target, std::string_view name) {
    GameObject* took = engine::EventSystem::pointerPress(finger);
    // The event system is asked one frame after the down was fed; no object means that nobody
    // handled the press.
    if (!took) return Quoted(name) + " took no press";
    // The press goes to the first handler up from the hit: the object itself or a parent.
    if (took != target && !IsWithin(target, took) && !IsWithin(took, target))
        return "the press on " + Quoted(name) + " went to " + Quoted(ScriptDriver::PathOf(took));
    return {};
}

// A finger held until `until` says so, then lifted; `after` runs in the frame after the lift.
struct Holding {
    int finger;
    // Asked after every frame while the finger is down, the first time right after the press has
    // been checked.
    std::function<bool(Session&)> until;
    // True lets later steps run while the finger is still down.
    bool beside;
    // May be empty; the step is then done one frame after the lift.
    std::function<Outcome(Session&)> after;

    // The flag must go along with every outcome, since the driver sorts by the latest one: a hold
    // that lost it would start to block the script.
    Outcome Again(Outcome::Next next) const {
        return beside ? Outcome::Beside(std::move(next)) : Outcome::Wait(std::move(next));
    }
    Outcome operator()(Session& s) const {
        if (!until(s)) return Again(*this);
        s.FingerUp(finger);
        auto lifted = after;
        // The lift is only fed here. Waiting one more frame lets the game handle it before `after`
        // or the next step looks at the result.
        return Again([lifted](Session& s2) { return lifted ? lifted(s2) : Outcome::Done(); });
    }
};

// A finger down on `name`'s centre, once the object can be pressed; the press must reach it.
Outcome Touch(std::string name, Session& s, std::function<bool(Session&)> until, bool beside,
              std::function<Outcome(Session&)> after = nullptr) {
    GameObject* go = nullptr;
    Vector2 point;
    // Checked before the finger goes down, so a step that cannot work feeds no input at all.
    if (std::string why = ScriptDriver::Pressable(name, go, point); !why.empty()) return Outcome::Fail(why);
    const Holding holding{s.FingerDown(point), std::move(until), beside, std::move(after)};
    // The frame may destroy the object, for instance when a press closes its window, so a Ref is
    // kept that can be tested afterwards instead of the bare pointer.
    engine::Ref<GameObject> target(go);
    return holding.Again([=](Session& s2) -> Outcome {
        if (!target) return Outcome::Fail(Quoted(name) + " went away under the finger");
        if (std::string why = CheckPressReached(holding.finger, target.get(), name); !why.empty())
            return Outcome::Fail(why);
        // Goes straight into the hold in the same poll. For a press this means: down, one frame,
        // check and lift, one more frame, done.
        return holding(s2);
    });
}

// Until `name` is active, at most until `end` on the script clock.
struct Waiting {
    std::string name;
    float timeout;
    float end;
    Outcome operator()(Session& s) const {
        // Looked up before the time is tested, so an object that appears in the very last frame
        // still counts.
        if (GameObject::Find(name)) return Outcome::Done();
        // The small slack absorbs float rounding: with an end of 10 and a clock at 9.99999 the
        // time is up now, not one frame later.
        if (s.time() + 1e-4f >= end)
            return Outcome::Fail(Quoted(name) + " did not appear within " + Seconds(timeout));
        return Outcome::Wait(*this);
    }
};

// ---- built-in step kinds -------------------------------------------------------------------------

void AddBuiltIns(std::map<std::string, Kind, std::less<>>& k) {
    // The entries list check, start and allowed extra fields, in that order. The check runs while
    // the script is parsed, so a start function can read its values without testing them again.
    k["press"] = {[](const Json& st) { return CheckName(st["press"], "press"); },
                  [](const Json& st, Session& s) {
                      return Touch(
                          st["press"].get<std::string>(), s, [](Session&) { return true; }, false);
                  },
                  {}};

    k["hold"] = {[](const Json& st) {
                     std::string why = CheckName(st["hold"], "hold");
                     return why.empty() ? CheckSeconds(st, "for", true) : why;
                 },
                 [](const Json& st, Session& s) {
                     // Counted from when the step really starts, not from its "t". Started at 1
                     // with "for": 0.5, the finger lifts at the first frame whose clock reaches
                     // 1.5. The hold runs beside the script, so other steps can press elsewhere
                     // meanwhile.
                     const float end = s.time() + st["for"].get<float>();
                     return Touch(
                         st["hold"].get<std::string>(), s,
                         [end](Session& s2) { return s2.time() + 1e-4f >= end; }, true);
                 },
                 {"for"}};

    k["type"] = {[](const Json& st) -> std::string {
                     const Json& a = st["type"];
                     // The size test refuses extra names inside this object; the parser checks
                     // only the step's own fields.
                     if (!a.is_object() || !a.contains("field") || !a.contains("text") || a.size() != 2)
                         return "type needs {\"field\": name, \"text\": \"...\"}";
                     if (std::string why = CheckName(a["field"], "type's field"); !why.empty()) return why;
                     if (!a["text"].is_string()) return "type's text needs a string";
                     return {};
                 },
                 [](const Json& st, Session& s) -> Outcome {
                     const std::string field = st["type"]["field"].get<std::string>();
                     const std::string text = st["type"]["text"].get<std::string>();
                     // A missing object is let through here, because Touch reports it with the
                     // proper message.
                     GameObject* go = ScriptDriver::FindObject(field);
                     auto* input = go ? go->GetComponent<engine::InputField>() : nullptr;
                     if (go && !input) return Outcome::Fail(Quoted(field) + " is not an input field");
                     if (input && input->readOnly) return Outcome::Fail(Quoted(field) + " is read-only");
                     engine::Ref<engine::InputField> target(input);
                     return Touch(
                         field, s, [](Session&) { return true; }, false,
                         [=](Session&) -> Outcome {
                             // Runs a frame after the lift, when the tap should have given the
                             // field the focus. Without it the step stops before any text is fed.
                             if (!target || !target->isFocused())
                                 return Outcome::Fail(Quoted(field) + " took no focus from the tap");
                             // Over what it held, as select-all and typing would.
                             target->SelectAll();
                             engine::Input::FeedText(text);
                             // One more frame lets the field take in the text before a later step
                             // reads or submits it.
                             return Outcome::Wait([](Session&) { return Outcome::Done(); });
                         });
                 },
                 {}};

    k["wait_for"] = {[](const Json& st) {
                         std::string why = CheckName(st["wait_for"], "wait_for");
                         return why.empty() ? CheckSeconds(st, "timeout", false) : why;
                     },
                     [](const Json& st, Session& s) -> Outcome {
                         const std::string name = st["wait_for"].get<std::string>();
                         const float timeout = st.contains("timeout") ? st["timeout"].get<float>() : 10.0f;
                         // Asked at once as well, so an object that is already there costs no
                         // frame. Without "timeout" the limit is 10 seconds of script time.
                         return Waiting{name, timeout, s.time() + timeout}(s);
                     },
                     {"timeout"}};

    k["dump"] = {
        [](const Json& st) -> std::string { return st["dump"] == true ? std::string() : "dump needs true"; },
        [](const Json&, Session& s) {
            s.out() << ScriptDriver::Dump(s.time()).dump() << "\n";
            // Flushed so that a process reading the output sees the line right away, not when the
            // run ends.
            s.out().flush();
            return Outcome::Done();
        },
        {}};

    k["screenshot"] = {[](const Json& st) -> std::string {
                           const Json& v = st["screenshot"];
                           return v.is_string() && !v.get<std::string>().empty()
                                      ? std::string()
                                      : "screenshot needs a file name";
                       },
                       [](const Json& st, Session& s) -> Outcome {
                           // Depends on the run's settings, not on the script, so it can only be
                           // found out when the step starts.
                           if (!s.settings().window)
                               return Outcome::Fail("a screenshot needs a window: run without --headless");
                           const std::string path = st["screenshot"].get<std::string>();
                           engine::ScreenCapture::CaptureScreenshot(path);
                           // The result is read after the next frame, since the capture needs a
                           // frame to be drawn.
                           return Outcome::Wait([path](Session&) {
                               return engine::ScreenCapture::lastResult()
                                          ? Outcome::Done()
                                          : Outcome::Fail(Quoted(path) + " could not be written");
                           });
                       },
                       {}};
}

std::map<std::string, Kind, std::less<>>& Kinds() {
    // Filled on first use, so a kind can be registered at any time. The built-in kinds go in
    // first, which means that a later registration under the same key replaces one.
    static std::map<std::string, Kind, std::less<>> kinds = [] {
        std::map<std::string, Kind, std::less<>> k;
        AddBuiltIns(k);
        return k;
    }();
    return kinds;
}

// One checked step: the time it is due, the key of its kind, and the whole JSON object, which is
// handed to the kind's start function.
struct Step {
    float t = 0.0f;
    std::string key;
    Json json;
};

std::string KnownKinds() {
    std::string s;
    for (const auto& [key, _] : Kinds()) s += (s.empty() ? "" : ", ") + key;
    return s;
}

// The steps of a script, or why it is malformed.
std::string ParseSteps(const std::string& text, std::vector<Step>& steps) {
    // Parsing with exceptions off gives a discarded value on bad text, tested on the next line.
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) return "it is not JSON";
    if (!doc.is_array()) return "it needs a JSON list of steps";
    double last = 0.0;
    for (size_t i = 0; i < doc.size(); ++i) {
        const Json& st = doc[i];
        const std::string at = "step " + std::to_string(i + 1) + ": ";
        if (!st.is_object()) return at + "needs an object";
        if (!st.contains("t") || !st["t"].is_number()) return at + "needs \"t\" (seconds)";
        const double t = st["t"].get<double>();
        if (!std::isfinite(t) || t < 0.0 || t > kLongest) return at + "\"t\" needs seconds in [0, 36000]";
        // Equal times are fine and keep the order of the list: 0, 2, 2 passes, while 0, 2, 1 is
        // refused at the third step.
        if (t < last) return at + "\"t\" goes back in time";
        last = t;
        const Kind* kind = nullptr;
        std::string key;
        // Exactly one name in the step must be a known kind. Unknown names are passed over in this
        // round, because which fields are allowed is only clear once the kind is found.
        for (const auto& [k, _] : st.items()) {
            auto it = Kinds().find(k);
            if (it == Kinds().end()) continue;
            if (kind) return at + "names two kinds, \"" + key + "\" and \"" + k + "\"";
            // The pointer stays good, since a map does not move its entries.
            kind = &it->second;
            key = k;
        }
        if (!kind) return at + "names no kind of step (" + KnownKinds() + ")";
        for (const auto& [k, _] : st.items()) {
            if (k == "t" || k == key) continue;
            bool allowed = false;
            // This catches slips such as a "for" on a "press", which would otherwise be ignored
            // without a word.
            for (const std::string& f : kind->fields) allowed = allowed || f == k;
            if (!allowed) return at + "\"" + key + "\" takes no field \"" + k + "\"";
        }
        // A kind without a check accepts any value.
        if (kind->check)
            if (std::string why = kind->check(st); !why.empty()) return at + why;
        steps.push_back({static_cast<float>(t), key, st});
    }
    return {};
}

}  // namespace

// ---- registry -----------------------------------------------------------------------------------

void ScriptDriver::RegisterStep(const std::string& key, StepKind kind) {
    // Refused without a message: an empty key, "t" because every step has it as its time, and a
    // kind without a start function, which the run loop calls untested.
    if (key.empty() || key == "t" || !kind.start) return;
    Kinds()[key] = std::move(kind);
}

bool ScriptDriver::HasStep(std::string_view key) {
    return Kinds().find(key) != Kinds().end();
}

// ---- running ------------------------------------------------------------------------------------

int ScriptDriver::Session::FingerDown(Vector2 point) {
    // Each press gets a new number within the session, so a late lift cannot hit a newer finger.
    const int finger = nextFinger_++;
    engine::Input::FeedTouchDown(finger, point);
    down_.emplace_back(finger, point);
    return finger;
}

// Lifts at the point where the finger went down. A finger that is unknown or already lifted is
// ignored.
void ScriptDriver::Session::FingerUp(int finger) {
    for (auto it = down_.begin(); it != down_.end(); ++it) {
        if (it->first != finger) continue;
        engine::Input::FeedTouchUp(finger, it->second);
        down_.erase(it);
        return;
    }
}

// Parses only and starts no step. On success `why` comes back empty.
int ScriptDriver::Check(const std::string& text, std::string& why) {
    std::vector<Step> steps;
    why = ParseSteps(text, steps);
    return why.empty() ? kOk : kMalformed;
}

int ScriptDriver::RunFile(const std::string& path, const Settings& settings, std::ostream& out,
                          std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // Catches a file that could not be opened. An empty file gets past this and is refused later
    // as not being JSON.
    if (!in) {
        err << "cargame: the script " << Quoted(path) << " cannot be read\n";
        return kMalformed;
    }
    return Run(text.str(), settings, out, err);
}

int ScriptDriver::Run(const std::string& text, const Settings& settings, std::ostream& out,
                      std::ostream& err) {
    std::vector<Step> steps;
    // Everything is checked up front, so a mistake in the last step shows before the first one has
    // touched the game.
    if (std::string why = ParseSteps(text, steps); !why.empty()) {
        err << "cargame: the script is malformed: " << why << "\n";
        return kMalformed;
    }
    Session s(settings, out);
    // Fingers a failed or cut-short step left down lift at the next frame, whoever steps it.
    struct LiftAtEnd {
        Session& s;
        // Each lift removes its entry, so the loop ends. The guard is declared after the session
        // and therefore destroyed before it, on every return below.
        ~LiftAtEnd() {
            while (!s.down_.empty()) s.FingerUp(s.down_.back().first);
        }
    } liftAtEnd{s};
    // Written as a negated comparison so that NaN is caught along with zero and negative values. A
    // frame time of zero would leave the clock standing and no later step would ever come due.
    if (!(s.settings_.dt > 0.0f) || !std::isfinite(s.settings_.dt)) s.settings_.dt = 1.0f / 60.0f;
    // A caller may supply its own frame function; without one the engine's player loop is stepped.
    if (!s.settings_.frame) s.settings_.frame = [](float dt) { engine::PlayerLoop::Frame(dt); };

    struct Running {
        size_t index;
        Outcome::Next next;
    };
    // New steps start only while this is empty, which keeps it to one entry.
    std::vector<Running> blocking;  // at most one
    std::vector<Running> beside;
    auto fail = [&](size_t i, const std::string& why) {
        err << "cargame: script step " << i + 1 << " (\"" << steps[i].key << "\" at t=" << steps[i].t
            << ") failed: " << why << "\n";
        return kStepFailed;
    };
    // Files the outcome of step i; false when it failed.
    auto file = [&](size_t i, Outcome o, std::string& why) {
        switch (o.state) {
            case Outcome::State::Done:
                return true;
            case Outcome::State::Failed:
                // A failure without a reason still gets a text, so the message does not end in
                // nothing.
                why = o.why.empty() ? "it failed" : o.why;
                return false;
            case Outcome::State::Running:
                (o.beside ? beside : blocking).push_back({i, std::move(o.next)});
                return true;
        }
        return true;
    };

    size_t next = 0;
    long long frames = 0;
    std::string why;
    for (;;) {
        // "t" is the earliest start, not a promise: a blocking step holds back those behind it,
        // and they start as soon as it ends. Steps that finish at once let the next due one start
        // before the same frame. The slack of a thousandth of a frame makes up for rounding in the
        // clock.
        while (blocking.empty() && next < steps.size() &&
               steps[next].t <= s.clock_ + s.settings_.dt * 1e-3f) {
            const size_t i = next++;
            // The lookup cannot miss: parsing found this key, and entries are never taken out of
            // the table.
            const Kind& kind = Kinds().find(steps[i].key)->second;
            if (!file(i, kind.start(steps[i].json, s), why)) return fail(i, why);
        }
        // Steps running beside the script must finish too. An empty list ends here with success
        // before any frame has run.
        if (next == steps.size() && blocking.empty() && beside.empty()) return kOk;
        // Tested after the line above, so a quit caused by the last step is still a success if
        // nothing is left to do.
        if (engine::Application::quitRequested()) {
            // Blames the blocking step, else the oldest one running beside, else the next not yet
            // started. One of them exists, or the loop would have returned.
            const size_t i = !blocking.empty() ? blocking.front().index
                             : !beside.empty() ? beside.front().index
                                               : next;
            return fail(i, "the program quit first");
        }
        s.settings_.frame(s.settings_.dt);
        ++frames;
        // Multiplied from the frame count rather than added up, so rounding does not pile up:
        // frame 600 at 1/60 gives 10, and long runs stay just as exact.
        s.clock_ = static_cast<float>(static_cast<double>(frames) * s.settings_.dt);
        std::vector<Running> polled;
        // The list is swapped out because filing a step that is still running puts it back into
        // `blocking`, which must not grow while it is being walked.
        polled.swap(blocking);
        for (Running& r : polled)
            if (!file(r.index, r.next(s), why)) return fail(r.index, why);
        // Must be emptied before the next swap, or the entries just polled would land in `beside`
        // and be polled again after the next frame.
        polled.clear();
        polled.swap(beside);
        for (Running& r : polled)
            if (!file(r.index, r.next(s), why)) return fail(r.index, why);
    }
}

// ---- objects ------------------------------------------------------------------------------------

std::string ScriptDriver::PathOf(const GameObject* go) {
    std::string path;
    // Walks from the object to the root and puts each name in front, giving for example
    // "Canvas/Menu/Play". A null object gives an empty path.
    for (const engine::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
    return path;
}

GameObject* ScriptDriver::FindObject(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    if (GameObject* go = GameObject::Find(nameOrPath)) return go;
    // Three ways to name an object: "/Canvas/Menu/Play" must be the full path, "Menu/Play" may
    // also be the end of one, and "Play" is compared with the bare name.
    const bool rooted = nameOrPath.front() == '/';
    const std::string_view want = rooted ? nameOrPath.substr(1) : nameOrPath;
    const bool isPath = want.find('/') != std::string_view::npos;
    GameObject* found = nullptr;
    engine::detail::ForEachLiveObject(true, [&](GameObject* g) {
        if (!isPath && !rooted) {
            if (g->name() == want) found = g;
        } else {
            const std::string path = PathOf(g);
            // The size test keeps the index two lines down in range, and the slash test makes the
            // match begin at a whole name: "Menu/Play" fits "Canvas/Menu/Play" but not
            // "Canvas/MainMenu/Play".
            const bool tail = path.size() > want.size() &&
                              path.compare(path.size() - want.size(), want.size(), want) == 0 &&
                              path[path.size() - want.size() - 1] == '/';
            if (path == want || (!rooted && tail)) found = g;
        }
        // The walk goes on only while nothing is found, so the first match wins when names repeat.
        return found == nullptr;
    });
    return found;
}

// Returns the first reason against a press, or an empty text when a touch at `point` would reach
// the object. The tests go from the object's own state to its place on the screen, as a point
// means little for a hidden object. `point` is set only from the layout step on.
std::string ScriptDriver::WhyNotPressable(GameObject* go, Vector2& point) {
    if (!go) return "there is no such object";
    const std::string name = Quoted(PathOf(go));
    if (!go->activeInHierarchy()) return name + " is hidden (inactive)";
    auto* rt = dynamic_cast<engine::RectTransform*>(go->transform());
    engine::Canvas* canvas = go->GetComponentInParent<engine::Canvas>();
    if (!rt || !canvas) return name + " is not on a canvas";
    if (!canvas->rootCanvas() || !canvas->rootCanvas()->isActiveAndEnabled())
        return name + " is on a hidden canvas";
    // Every Selectable on the object has to allow the press; an object with none passes and is
    // judged by the hit test alone.
    for (engine::Selectable* sel : go->GetComponents<engine::Selectable>()) {
        if (!sel->enabled()) return name + " is disabled";
        if (!sel->IsInteractable()) return name + " is not interactable";
    }
    // The centre is read from the rectangle, which may be out of date if something moved since the
    // last layout.
    engine::UiSystem::UpdateLayout();
    point = rt->LocalPointToScreenPoint(rt->rect().center());
    const float w = static_cast<float>(engine::Screen::width()),
                h = static_cast<float>(engine::Screen::height());
    // The right and top limits are outside: at a width of 1280, x = 1279.5 passes and 1280 does
    // not.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x < 0 || point.y < 0 || point.x >= w ||
        point.y >= h)
        return name + " is off the screen at " + PointText(point);
    if (engine::EventSystem::IsPointerBlocked(point))
        return name + " is under an overlay at " + PointText(point);
    const auto hits = engine::EventSystem::RaycastAll(point);
    if (hits.empty()) return name + " takes no touch at " + PointText(point);
    GameObject* top = hits.front().gameObject;
    // The topmost hit may be a child, such as a button's label, and still counts as the object.
    if (IsWithin(top, go)) return {};
    // Tells two cases apart: the object is hit but lies under something else, or it is not hit at
    // all.
    for (const auto& hit : hits)
        if (IsWithin(hit.gameObject, go)) return name + " is covered by " + Quoted(PathOf(top));
    return name + " takes no touch at " + PointText(point) + " (" + Quoted(PathOf(top)) + " is hit there)";
}

std::string ScriptDriver::Pressable(std::string_view nameOrPath, GameObject*& go, Vector2& point) {
    // `go` is set even when the press is refused, and is null only when nothing has that name.
    go = FindObject(nameOrPath);
    if (!go) return "there is no object " + Quoted(nameOrPath);
    return WhyNotPressable(go, point);
}

// ---- the screen as one JSON line ----------------------------------------------------------------

Json ScriptDriver::Dump(float t) {
    // Graphics and positions are read below, so the layout is brought up to date first.
    engine::UiSystem::UpdateLayout();
    Json canvases = Json::array(), buttons = Json::array(), texts = Json::array();
    std::set<const GameObject*> shown;               // objects whose graphic is drawn
    std::map<const GameObject*, std::string> label;  // an object's drawn text
    std::vector<engine::Canvas*> roots;
    for (engine::Canvas* c : engine::Canvas::RootCanvases()) {
        // A root canvas that is off is left out together with everything under it.
        if (!c->isActiveAndEnabled()) continue;
        roots.push_back(c);
        canvases.push_back({{"name", c->gameObject()->name()}, {"sortingOrder", c->sortingOrder}});
        engine::UiSystem::ForEachGraphic(c, [&](const engine::UiSystem::Visit& v) {
            // Graphics in a fully transparent group do not count as shown, so neither their text
            // nor a button that rests on them appears in the result.
            if (!(v.group.alpha > 0.0f) || !v.graphic->isActiveAndEnabled()) return;
            shown.insert(v.graphic->gameObject());
            if (auto* text = dynamic_cast<engine::Text*>(v.graphic); text && !text->text.empty()) {
                texts.push_back({{"path", PathOf(text->gameObject())}, {"text", text->text}});
                label.emplace(text->gameObject(), text->text);
            }
        });
    }
    // The first drawn text at or under an object, in hierarchy order.
    std::function<const std::string*(const engine::Transform*)> firstLabel =
        [&](const engine::Transform* tr) -> const std::string* {
        // Looking at the object's own flag is enough, because the search comes down from above and
        // turns back at each inactive object. Its own text comes before that of its children.
        if (!tr->gameObject()->activeSelf()) return nullptr;
        if (auto it = label.find(tr->gameObject()); it != label.end()) return &it->second;
        for (const engine::Transform* child : tr->children())
            if (const std::string* l = firstLabel(child)) return l;
        return nullptr;
    };
    std::function<void(const engine::Transform*)> walk = [&](const engine::Transform* tr) {
        const GameObject* go = tr->gameObject();
        if (!go->activeSelf()) return;
        for (engine::Selectable* sel : go->GetComponents<engine::Selectable>()) {
            if (!sel->enabled()) continue;
            const engine::Graphic* g = sel->targetGraphic.get();
            // A control is listed if its own graphic or its target graphic is drawn. The second
            // covers a button whose picture sits on a child object.
            if (!shown.count(go) && !(g && shown.count(g->gameObject()))) continue;
            const std::string* l = firstLabel(tr);
            buttons.push_back({{"name", go->name()},
                               {"path", PathOf(go)},
                               {"type", sel->typeName()},
                               {"label", l ? *l : std::string()},
                               {"interactable", sel->IsInteractable()}});
        }
        for (const engine::Transform* child : tr->children()) walk(child);
    };
    for (engine::Canvas* c : roots) walk(c->transform());
    Json j;
    // Widened to double, a clock of 0.1 reads 0.10000000149; rounding to six places gives 0.1
    // again.
    j["t"] = std::round(static_cast<double>(t) * 1e6) / 1e6;  // the clock's float, without its noise
    j["canvases"] = std::move(canvases);
    j["buttons"] = std::move(buttons);
    j["texts"] = std::move(texts);
    return j;
}

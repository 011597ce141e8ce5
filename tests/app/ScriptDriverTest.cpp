// Scripted sessions in-process: presses that reach a button and the dump of the screen, presses
// refused for the reason a finger would be, malformed files, holds read from the touch registry,
// typing, waiting, and a step kind added from outside.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/cargame/ScriptDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/input/TouchControls.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchButton.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// Plays JSON scripts against a small menu built in code and checks the exit code, the dumped
// screen and the error text. SetUp builds the menu afresh for each test; Play runs one script
// through ScriptDriver and captures both streams. A test may call Play several times on the same
// scene, so the click count and field text carry over from one run to the next. The clicks counter
// shows whether presses really reached the Play button.
struct Result {
    int code;
    std::string out, err;
};

class ScriptDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerLoop::ResetAll();
        Screen::SetSize(800, 600);
        auto* go = GameObject::Create("Menu");
        go->AddComponent<RectTransform>();
        go->AddComponent<Canvas>();
        go->AddComponent<GraphicRaycaster>();
        canvas = go->transform();
        play = MakeBox("Play", {-200, 0})->AddComponent<Button>();
        play->onClick.Add([this] { ++clicks; });
        auto* label = MakeBox("Label", {0, 0}, play->transform(), false);
        label->AddComponent<Text>()->text = "Play now";
        // Both boxes are 120 wide, so this one spans x 140 to 260 and Cover spans 150 to 270: the
        // centre at 200 lies under Cover.
        MakeBox("Covered", {200, 0})->AddComponent<Button>();
        MakeBox("Cover", {210, 0});  // a later sibling over it
        MakeBox("Hidden", {0, 200})->AddComponent<Button>();
        GameObject::Find("Hidden")->SetActive(false);
        MakeBox("Off", {0, -200})->AddComponent<Button>()->set_interactable(false);
        auto* gas = MakeBox("Gas Button", {-200, -200})->AddComponent<TouchButton>();
        gas->buttonName = "Gas";
        // The button name was set after AddComponent had already returned the component; switching
        // it off and on makes it go through enabling again with the name in place.
        gas->set_enabled(false);
        gas->set_enabled(true);
        field = MakeBox("Name", {200, 200})->AddComponent<InputField>();
        UiSystem::UpdateLayout();
    }
    void TearDown() override { PlayerLoop::ResetAll(); }

    // pos counts only for boxes placed directly on the canvas; with a parent given, the offset is
    // zero and the box sits at the parent's centre. The label is made without an Image, so its
    // Text is the only graphic added to it.
    GameObject* MakeBox(const char* name, Vector2 pos, Transform* parent = nullptr, bool image = true) {
        auto* go = GameObject::Create(name);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetParent(parent ? parent : canvas, false);
        rt->Set({0.5f, 0.5f}, {0.5f, 0.5f}, parent ? Vector2() : pos, {120, 60}, {0.5f, 0.5f});
        if (image) go->AddComponent<Image>();
        return go;
    }

    static Result Play(const std::string& script) {
        std::ostringstream out, err;
        Result r;
        r.code = ScriptDriver::Run(script, ScriptDriver::Settings{}, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    Transform* canvas = nullptr;
    Button* play = nullptr;
    InputField* field = nullptr;
    int clicks = 0;
};

TEST_F(ScriptDriverTest, PressesAButtonAndDumpsTheScreen) {
    const Result r = Play(R"([{"t": 0.1, "press": "Menu/Play"}, {"t": 0.5, "dump": true}])");
    ASSERT_EQ(r.code, ScriptDriver::kOk) << r.err;
    EXPECT_EQ(clicks, 1);
    const Json dump = Json::parse(r.out);  // one line, one object
    // The first line break is also the last character, so the output holds exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    EXPECT_DOUBLE_EQ(dump["t"].get<double>(), 0.5);
    ASSERT_EQ(dump["canvases"].size(), 1u);
    EXPECT_EQ(dump["canvases"][0]["name"], "Menu");
    // Keyed by name so the checks do not depend on the order of the dump. Hidden is looked up with
    // count(), because operator[] would insert the missing key.
    std::map<std::string, Json> buttons;
    for (const Json& b : dump["buttons"]) buttons[b["name"].get<std::string>()] = b;
    EXPECT_EQ(buttons["Play"]["label"], "Play now");
    EXPECT_EQ(buttons["Play"]["path"], "Menu/Play");
    EXPECT_EQ(buttons["Play"]["interactable"], true);
    EXPECT_EQ(buttons["Off"]["interactable"], false);
    EXPECT_EQ(buttons["Gas Button"]["type"], "TouchButton");
    EXPECT_EQ(buttons.count("Hidden"), 0u);  // not visible
    ASSERT_EQ(dump["texts"].size(), 1u);
    EXPECT_EQ(dump["texts"][0]["text"], "Play now");
}

TEST_F(ScriptDriverTest, PressesAFingerCouldNotMakeFail) {
    struct Case {
        const char* target;
        const char* why;
    };
    const Case cases[] = {
        {"Covered", "\"Menu/Covered\" is covered by \"Menu/Cover\""},
        {"Hidden", "\"Menu/Hidden\" is hidden"},
        {"Off", "\"Menu/Off\" is not interactable"},
        {"Nowhere", "there is no object \"Nowhere\""},
    };
    for (const Case& c : cases) {
        // The bad press stands between two dumps: the first must print its line and the last must
        // not, hence the single line break expected below. Step numbers in messages start at 1, so
        // the press is step 2.
        const Result r = Play(std::string(R"([{"t": 0, "dump": true}, {"t": 0.2, "press": ")") + c.target +
                              R"("}, {"t": 1, "dump": true}])");
        EXPECT_EQ(r.code, ScriptDriver::kStepFailed) << c.target;
        EXPECT_NE(r.err.find("step 2 (\"press\" at t=0.2) failed"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "the steps after it do not run";
    }
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScriptDriverTest, MalformedFilesRunNothing) {
    struct Case {
        const char* script;
        const char* why;
    };
    // The last script opens with a valid press of Play and only then goes wrong. The click count
    // staying 0 shows that the whole list is checked before its first step runs.
    const Case cases[] = {
        {"[{\"t\": 0, \"press\": \"Play\"}", "not JSON"},
        {R"({"t": 0, "press": "Play"})", "a JSON list"},
        {R"([{"press": "Play"}])", "needs \"t\""},
        {R"([{"t": -0.01, "press": "Play"}])", "[0, 36000]"},
        {R"([{"t": 36000.5, "press": "Play"}])", "[0, 36000]"},
        {R"([{"t": 1, "dump": true}, {"t": 0.5, "press": "Play"}])", "back in time"},
        {R"([{"t": 0, "click": "Play"}])", "names no kind"},
        {R"([{"t": 0, "press": "Play", "dump": true}])", "names two kinds"},
        {R"([{"t": 0, "press": "Play", "for": 1}])", "takes no field \"for\""},
        {R"([{"t": 0, "press": ""}])", "needs an object name"},
        {R"([{"t": 0, "hold": "Gas Button"}])", "needs \"for\""},
        {R"([{"t": 0, "hold": "Gas Button", "for": 0}])", "(0, 36000]"},
        {R"([{"t": 0, "wait_for": "Play", "timeout": 36001}])", "(0, 36000]"},
        {R"([{"t": 0, "dump": false}])", "dump needs true"},
        {R"([{"t": 0, "type": {"field": "Name"}}])", "type needs"},
        {R"([{"t": 0, "screenshot": ""}])", "needs a file name"},
        {R"([{"t": 0, "press": "Play"}, 3])", "step 2: needs an object"},
    };
    for (const Case& c : cases) {
        const Result r = Play(c.script);
        EXPECT_EQ(r.code, ScriptDriver::kMalformed) << c.script;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.script << " -> " << r.err;
    }
    EXPECT_EQ(clicks, 0);
    // Just inside the limits.
    EXPECT_EQ(Play(R"([{"t": 0, "hold": "Gas Button", "for": 0.05}])").code, ScriptDriver::kOk);
    // An empty list is valid and succeeds with nothing to do.
    EXPECT_EQ(Play("[]").code, ScriptDriver::kOk);
}

TEST_F(ScriptDriverTest, HoldsRunBesideLaterStepsAndAddedKindsCheckThem) {
    // A check of the registry, as later work adds its own.
    ScriptDriver::StepKind expect;
    // check judges the step's JSON and returns an empty string to accept it or the reason for
    // refusing it; start then carries the step out and reports done or failed.
    expect.check = [](const Json& st) {
        return st["expect_held"].is_boolean() ? "" : "expect_held needs true/false";
    };
    expect.start = [](const Json& st, ScriptDriver::Session&) {
        const bool want = st["expect_held"].get<bool>();
        return TouchControls::GetButton("Gas") == want
                   ? ScriptDriver::Outcome::Done()
                   : ScriptDriver::Outcome::Fail("\"Gas\" is not as expected");
    };
    ScriptDriver::RegisterStep("expect_held", expect);
    ASSERT_TRUE(ScriptDriver::HasStep("expect_held"));
    // The hold lasts from 0.1 to 1.1 s, so Gas is down at 0.6 and up again at 1.2, while the press
    // at 0.5 falls inside it. A hold does not make later steps wait.
    const Result r = Play(R"([{"t": 0, "expect_held": false}, {"t": 0.1, "hold": "Gas Button", "for": 1},
                              {"t": 0.5, "press": "Play"}, {"t": 0.6, "expect_held": true},
                              {"t": 1.2, "expect_held": false}])");
    EXPECT_EQ(r.code, ScriptDriver::kOk) << r.err;
    EXPECT_EQ(clicks, 1);  // pressed while the hold went on
    EXPECT_EQ(Play(R"([{"t": 0, "expect_held": true}])").code, ScriptDriver::kStepFailed);
    // A run cut short by a failure does not leave its finger on the button.
    EXPECT_EQ(Play(R"([{"t": 0, "hold": "Gas Button", "for": 5}, {"t": 0.2, "expect_held": false}])").code,
              ScriptDriver::kStepFailed);
    // The failed run stopped at 0.2 s, well before the hold would have ended by itself at 5 s; a
    // frame is stepped before the registry is read.
    PlayerLoop::Step(1);
    EXPECT_FALSE(TouchControls::GetButton("Gas"));
}

TEST_F(ScriptDriverTest, TypesIntoAFieldAndWaitsForObjects) {
    // The old text is there to show that typing replaces the content instead of adding to it.
    field->set_text("old");
    Result r =
        Play(R"([{"t": 0, "type": {"field": "Name", "text": "Kelvo ك"}}, {"t": 0, "wait_for": "Play"}])");
    EXPECT_EQ(r.code, ScriptDriver::kOk) << r.err;
    EXPECT_EQ(field->text(), "Kelvo ك");

    r = Play(R"([{"t": 0, "type": {"field": "Play", "text": "x"}}])");
    EXPECT_EQ(r.code, ScriptDriver::kStepFailed);
    EXPECT_NE(r.err.find("not an input field"), std::string::npos) << r.err;

    // Both steps are due at 0, but waiting holds up the steps behind it, unlike a hold. When the
    // 0.5 s run out the script fails, so the dump never prints.
    r = Play(R"([{"t": 0, "wait_for": "Hidden", "timeout": 0.5}, {"t": 0, "dump": true}])");
    EXPECT_EQ(r.code, ScriptDriver::kStepFailed);
    EXPECT_NE(r.err.find("\"Hidden\" did not appear within 0.5 s"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

}  // namespace

// The touch kit on the UI toolkit: buttons read by name across frames, hold-for-axis buttons
// and touch pads, driven by fingers and the mouse through the input step and the event system.
#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "engine/core/Instantiate.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/ui/Image.h"
#include "engine/ui/TouchAxisButton.h"
#include "engine/ui/TouchButton.h"
#include "engine/ui/TouchPad.h"

using namespace engine;

namespace {

template <class W>
W* MakeWidget(Transform* parent, const char* name, Vector2 pos, Vector2 size) {
    auto* rt = UiTest::Box(name, parent, pos, size);
    rt->gameObject()->AddComponent<Image>();
    return rt->gameObject()->AddComponent<W>();
}

// Screen point of a box centred at `pos` from the middle of the 800x600 screen.
Vector2 At(Vector2 pos) {
    return Vector2(400, 300) + pos;
}

}  // namespace

TEST_F(UiTest, TouchButtonFlagsAcrossFrames) {
    Canvas* canvas = MakeCanvas();
    auto* gas = MakeWidget<TouchButton>(canvas->transform(), "Gas", {0, 0}, {100, 100});
    gas->buttonName = "Gas";
    gas->gameObject()->SetActive(false);
    gas->gameObject()->SetActive(true);  // registers under the name set after creation
    ASSERT_TRUE(TouchControls::HasButton("Gas"));
    std::vector<std::string> events;
    gas->onPointerDown.Add(
        [&](PointerEventData& e) { events.push_back("down " + std::to_string(e.pointerId)); });
    gas->onPointerUp.Add([&](PointerEventData& e) { events.push_back("up " + std::to_string(e.pointerId)); });

    // What is fed before a frame; the flags the frame then reads.
    struct Frame {
        const char* feed;
        bool held, pressed, released;
    };
    const Frame frames[] = {
        {"", false, false, false},
        {"finger 1 down", true, true, false},
        {"", true, false, false},
        {"finger 2 down", true, false, false},
        {"finger 1 up", true, false, false},
        {"finger 2 up", false, false, true},
        {"", false, false, false},
        {"mouse down", true, true, false},
        {"mouse up", false, false, true},
        {"finger 3 down off it", false, false, false},
    };
    for (const Frame& f : frames) {
        const std::string feed = f.feed;
        if (feed == "finger 1 down") Input::FeedTouchDown(1, At({0, 0}));
        if (feed == "finger 2 down") Input::FeedTouchDown(2, At({30, 30}));
        if (feed == "finger 1 up") Input::FeedTouchUp(1, At({0, 0}));
        if (feed == "finger 2 up") Input::FeedTouchUp(2, At({200, 200}));  // lifted off it: still a release
        if (feed == "mouse down") {
            Input::FeedMousePosition(At({-40, 40}));
            Input::FeedMouseButton(0, true);
        }
        if (feed == "mouse up") Input::FeedMouseButton(0, false);
        if (feed == "finger 3 down off it") Input::FeedTouchDown(3, At({0, 100}));
        PlayerLoop::Step(1);
        EXPECT_EQ(gas->held(), f.held) << feed;
        EXPECT_EQ(TouchControls::GetButton("Gas"), f.held) << feed;
        EXPECT_EQ(gas->pressedThisFrame(), f.pressed) << feed;
        EXPECT_EQ(gas->releasedThisFrame(), f.released) << feed;
    }
    // One down for the first finger, one up for the last; the mouse is a finger of its own.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], "down 1");
    EXPECT_EQ(events[1], "up 2");
}

TEST_F(UiTest, TouchButtonRefusesOrLetsGoWhenTurnedOff) {
    Canvas* canvas = MakeCanvas();
    auto* jump = MakeWidget<TouchButton>(canvas->transform(), "Jump", {0, 0}, {100, 100});
    jump->buttonName = "Jump-Bttn";
    jump->set_enabled(false);
    jump->set_enabled(true);
    jump->set_interactable(false);
    Input::FeedTouchDown(1, At({0, 0}));
    PlayerLoop::Step(1);
    EXPECT_FALSE(TouchControls::GetButtonDown("Jump-Bttn"));  // not interactable: no press
    Input::FeedTouchUp(1, At({0, 0}));
    PlayerLoop::Step(1);

    jump->set_interactable(true);
    Input::FeedTouchDown(1, At({0, 0}));
    PlayerLoop::Step(1);
    EXPECT_TRUE(TouchControls::GetButton("Jump-Bttn"));
    jump->set_interactable(false);  // turned off under the finger: lets go at the next frame
    PlayerLoop::Step(1);
    PlayerLoop::Step(1);
    EXPECT_FALSE(TouchControls::GetButton("Jump-Bttn"));
    Input::FeedTouchUp(1, At({0, 0}));
    jump->set_interactable(true);
    PlayerLoop::Step(1);

    Input::FeedTouchDown(2, At({0, 0}));
    PlayerLoop::Step(1);
    ASSERT_TRUE(TouchControls::GetButton("Jump-Bttn"));
    jump->gameObject()->SetActive(false);  // hidden: let go, and gone from the registry
    PlayerLoop::Step(1);
    EXPECT_FALSE(TouchControls::GetButton("Jump-Bttn"));
    EXPECT_FALSE(TouchControls::HasButton("Jump-Bttn"));
}

TEST_F(UiTest, TouchAxisButtonHoldsItsValue) {
    Canvas* canvas = MakeCanvas();
    auto* left = MakeWidget<TouchAxisButton>(canvas->transform(), "Left", {-200, 0}, {100, 100});
    left->axisName = "Decal-Rotation";
    left->pressedValue = -1.0f;
    auto* scale = MakeWidget<TouchAxisButton>(canvas->transform(), "Scale", {200, 0}, {100, 100});
    scale->axisName = "Decal-Uniform-Scale-V";
    scale->sensitivity = 3.0f;  // per second: 0.05 a frame of 1/60 s
    for (TouchAxisButton* b : {left, scale}) {
        b->set_enabled(false);
        b->set_enabled(true);
    }
    ASSERT_TRUE(TouchControls::HasAxis("Decal-Rotation"));
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("Decal-Rotation"), 0.0f);
    Input::FeedTouchDown(1, At({-200, 0}));
    Input::FeedTouchDown(2, At({200, 0}));
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("Decal-Rotation"), -1.0f);
    EXPECT_NEAR(TouchControls::GetAxis("Decal-Uniform-Scale-V"), 0.05f, 1e-4f);
    PlayerLoop::Step(30);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("Decal-Uniform-Scale-V"), 1.0f);  // stops at the value
    Input::FeedTouchUp(1, At({-200, 0}));
    Input::FeedTouchUp(2, At({200, 0}));
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("Decal-Rotation"), 0.0f);
    EXPECT_NEAR(TouchControls::GetAxis("Decal-Uniform-Scale-V"), 0.95f, 1e-4f);
    left->gameObject()->SetActive(false);
    EXPECT_FALSE(TouchControls::HasAxis("Decal-Rotation"));
}

TEST_F(UiTest, TouchPadAxesFromADrag) {
    Canvas* canvas = MakeCanvas();
    auto* pad = MakeWidget<TouchPad>(canvas->transform(), "Pad", {0, 0}, {400, 400});
    pad->xSensitivity = 0.5f;
    std::vector<std::string> events;
    pad->onMove.Add([&](PointerEventData& e) { events.push_back("move " + std::to_string(int(e.delta.x))); });
    pad->onLift.Add([&](PointerEventData& e) { events.push_back("lift " + std::to_string(e.pointerId)); });
    ASSERT_TRUE(TouchControls::HasAxis("TouchPad-X"));  // known before the first drag

    struct Frame {
        int finger;
        const char* what;  // "down", "move", "up", "" (nothing fed)
        Vector2 to;
        float x, y;  // the axes that frame
    };
    const Frame frames[] = {
        {1, "down", {0, 0}, 0, 0},   {1, "move", {4, 0}, 2, 0},  // below any drag threshold
        {1, "", {}, 0, 0},           {1, "move", {24, -10}, 10, -10},
        {2, "down", {50, 50}, 0, 0}, {2, "move", {90, 90}, 0, 0},  // a second finger on the pad is ignored
        {1, "up", {24, -10}, 0, 0},  {2, "move", {100, 90}, 0, 0},
    };
    for (const Frame& f : frames) {
        const Vector2 p = At(f.to);
        const std::string what = f.what;
        if (what == "down") Input::FeedTouchDown(f.finger, p);
        if (what == "move") Input::FeedTouchMove(f.finger, p);
        if (what == "up") Input::FeedTouchUp(f.finger, p);
        PlayerLoop::Step(1);
        EXPECT_FLOAT_EQ(TouchControls::GetAxis("TouchPad-X"), f.x) << what << " " << f.finger;
        EXPECT_FLOAT_EQ(TouchControls::GetAxis("TouchPad-Y"), f.y) << what << " " << f.finger;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"move 4", "move 20", "lift 1"}));
    EXPECT_FALSE(pad->touched());

    // The mouse drags it as a finger.
    Input::FeedTouchUp(2, At({100, 90}));
    PlayerLoop::Step(1);
    Input::FeedMousePosition(At({0, 0}));
    Input::FeedMouseButton(0, true);
    PlayerLoop::Step(1);
    Input::FeedMousePosition(At({-6, 8}));
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("TouchPad-X"), -3.0f);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("TouchPad-Y"), 8.0f);
    Input::FeedMouseButton(0, false);
    PlayerLoop::Step(1);
    EXPECT_FALSE(pad->touched());
    EXPECT_EQ(events.size(), 5u);  // its move and its lift
}

TEST_F(UiTest, TouchButtonCopiesRegisterUnderTheirName) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = Box("Exit", canvas->transform(), {0, 0}, {100, 100});
    rt->gameObject()->SetActive(false);
    rt->gameObject()->AddComponent<Image>();
    rt->gameObject()->AddComponent<TouchButton>()->buttonName = "Exit-Car";
    EXPECT_FALSE(TouchControls::HasButton("Exit-Car"));  // an inactive template is not in the registry
    GameObject* copy = Instantiate(rt->gameObject(), canvas->transform());
    copy->SetActive(true);
    EXPECT_TRUE(TouchControls::HasButton("Exit-Car"));
    Object::Destroy(copy);
    PlayerLoop::Step(1);
    EXPECT_FALSE(TouchControls::HasButton("Exit-Car"));
}

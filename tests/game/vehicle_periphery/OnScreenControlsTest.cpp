/*
 * Checks the touch controls from finger to driver input: pedals, a slider pedal, a steering wheel,
 * a joystick, the controls prefab and an options dropdown. Tests build a control on a canvas,
 * inject pointer events at screen positions and run frames of 0.02 s. The controls publish their
 * values on named touch axes, and FromTouch reads three of these back as a car's input would. Box
 * positions are measured from the screen centre, pointer positions from the bottom left corner, so
 * the two have to be converted.
 */
#include "PeripheryWorld.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/input/TouchControls.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "game/TorvaCarController/Scripts/TorvaCarInputs.h"
#include "game/TorvaCarController/Scripts/TorvaCarUIController.h"
#include "game/TorvaCarController/Scripts/TorvaCarUIJoystick.h"
#include "game/TorvaCarController/Scripts/TorvaCarUISteeringWheelController.h"

using engine::EventSystem;
using engine::TouchControls;
using engine::Vector2;

namespace {

class OnScreen : public periphery::World {
protected:
    void SetUp() override {
        World::SetUp();
        // The wheel steers only while this kind of control is selected, so it is chosen before a
        // test builds one.
        TorvaCarSettings::instance->mobileController = TorvaCarSettings::MobileController::SteeringWheel;
        canvas = MakeCanvas();
    }

    // A pedal button at `pos` (screen centre is 400, 300).
    TorvaCarUIController* Pedal(const char* name, Vector2 pos, const char* axis) {
        // The position is an offset from the centre: (200, -150) lands at (600, 150) on screen,
        // which is where the tests press.
        engine::RectTransform* rt = Box(name, canvas->transform(), pos, {100, 100});
        rt->gameObject()->AddComponent<engine::Image>();
        rt->gameObject()->AddComponent<engine::Button>();
        auto* p = rt->gameObject()->AddComponent<TorvaCarUIController>();
        // The axis is named after the component is added, and must be one that FromTouch reads,
        // such as Gas or Brake, for the pedal to show up there.
        p->touchAxisName = axis;
        return p;
    }

    // A wheel image of 200 x 200 centred at screen (200, 300).
    TorvaCarUISteeringWheelController* Wheel() {
        engine::RectTransform* rt = Box("Wheel", canvas->transform(), {-200, 0}, {200, 200});
        rt->gameObject()->AddComponent<engine::Image>();
        rt->gameObject()->AddComponent<engine::CanvasGroup>();
        rt->gameObject()->AddComponent<engine::EventTrigger>();
        auto* w = rt->gameObject()->AddComponent<TorvaCarUISteeringWheelController>();
        w->touchAxisName = "Steering";
        return w;
    }

    // The driver input a touch-driven car would be handed this frame.
    static TorvaCarInputs FromTouch() {
        // The fields not set here keep the defaults of a fresh record.
        TorvaCarInputs in;
        in.throttleInput = TouchControls::GetAxis("Gas");
        in.brakeInput = TouchControls::GetAxis("Brake");
        in.steerInput = TouchControls::GetAxis("Steering");
        return in;
    }

    engine::Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(OnScreen, PedalsRampWhileHeldAndDropWhenNotInteractable) {
    TorvaCarUIController* gas = Pedal("Gas", {200, -150}, "Gas");
    TorvaCarUIController* brake = Pedal("Brake", {50, -150}, "Brake");
    EventSystem::InjectPointerDown(0, {600, 150});
    Frames(1);
    EXPECT_TRUE(gas->pressing);
    // At 0.02 s a frame that is 0.2 a frame, so five frames reach 1. Letting go runs down at the
    // same rate: 0.4 after three frames and 0 after five.
    EXPECT_NEAR(gas->input, 0.2f, 1e-4f);  // 10 a second
    Frames(4);
    EXPECT_FLOAT_EQ(gas->input, 1.0f);
    EXPECT_FLOAT_EQ(FromTouch().throttleInput, 1.0f);
    EXPECT_FLOAT_EQ(FromTouch().brakeInput, 0.0f);
    EventSystem::InjectPointerUp(0, {600, 150});
    Frames(3);
    EXPECT_NEAR(gas->input, 0.4f, 1e-4f);
    Frames(2);
    EXPECT_FLOAT_EQ(FromTouch().throttleInput, 0.0f);

    // A second finger on the brake while the first holds the gas.
    EventSystem::InjectPointerDown(0, {600, 150});
    // The pointer number tells the fingers apart. Both pedals start from 0 here and reach 1
    // together, so neither finger takes over the other's pedal.
    EventSystem::InjectPointerDown(1, {450, 150});
    Frames(5);
    EXPECT_FLOAT_EQ(FromTouch().throttleInput, 1.0f);
    EXPECT_FLOAT_EQ(FromTouch().brakeInput, 1.0f);
    // Made non-interactable while held: 0 in the same frame.
    brake->button->set_interactable(false);
    // An ordinary release would still leave 0.8 after this frame. A pedal switched off must not
    // ramp down, and it drops its pressed state although the finger is still there.
    Frames(1);
    EXPECT_FLOAT_EQ(brake->input, 0.0f);
    EXPECT_FALSE(brake->pressing);
    EXPECT_FLOAT_EQ(FromTouch().brakeInput, 0.0f);
}

TEST_F(OnScreen, SliderPedalFollowsWhileHeldAndSpringsBack) {
    engine::RectTransform* rt = Box("Throttle Slider", canvas->transform(), {0, 0}, {200, 40});
    rt->gameObject()->AddComponent<engine::Image>();
    auto* slider = rt->gameObject()->AddComponent<engine::Slider>();
    auto* pedal = rt->gameObject()->AddComponent<TorvaCarUIController>();
    // The slider is 200 wide around x = 400, so it runs from 300 to 500 and 450 lies at 0.75. The
    // pedal is compared with the slider's own value, because it takes that over without a ramp.
    EventSystem::InjectPointerDown(0, {450, 300});  // three quarters along
    Frames(1);
    EXPECT_NEAR(pedal->input, slider->value(), 1e-5f);
    EXPECT_GT(pedal->input, 0.6f);
    EventSystem::InjectPointerUp(0, {450, 300});
    // One frame returns both the pedal and the slider to 0; a button pedal would need several.
    Frames(1);
    EXPECT_FLOAT_EQ(pedal->input, 0.0f);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
}

// Turning the wheel with a finger about its centre (200, 300).
TEST_F(OnScreen, SteeringWheelTurnsWithTheFingerAndReturns) {
    TorvaCarUISteeringWheelController* wheel = Wheel();
    // The wheel adds up the turn between pointer positions, clockwise being positive. From the
    // top, through the upper right, to the far right makes 90 degrees, and 90 / 270 = 0.333 is
    // rounded to 0.33.
    EventSystem::InjectPointerDown(0, {200, 400});  // top
    EventSystem::InjectPointerMove(0, {270, 370});
    EventSystem::InjectPointerMove(0, {300, 300});  // a quarter turn clockwise
    Frames(1);
    EXPECT_TRUE(wheel->IsPressed());
    EXPECT_NEAR(wheel->steeringWheelAngle, 90.0f, 0.01f);
    EXPECT_FLOAT_EQ(wheel->input, 0.33f);
    EXPECT_FLOAT_EQ(FromTouch().steerInput, 0.33f);
    EXPECT_NEAR(wheel->steeringWheelRect->rotation().eulerAngles().z, 270.0f,
                0.01f);                             // image turned clockwise
    // One pixel right of the lowest point is 0.57 degrees short of half a turn, hence 179.43, and
    // 179.43 / 270 = 0.665 is rounded to 0.66.
    EventSystem::InjectPointerMove(0, {201, 200});  // almost half a turn
    Frames(1);
    EXPECT_NEAR(wheel->steeringWheelAngle, 179.43f, 0.01f);
    EXPECT_FLOAT_EQ(wheel->input, 0.66f);
    // Round again and further: held at 270 degrees.
    for (Vector2 p : {Vector2{100, 300}, Vector2{199, 400}, Vector2{300, 300}}) {
        // Unlimited, these points would take the wheel through 270 and 359.43 to 450 degrees. The
        // sum has to stop at 270, which is an input of 1.
        EventSystem::InjectPointerMove(0, p);
        Frames(1);
    }
    EXPECT_FLOAT_EQ(wheel->steeringWheelAngle, 270.0f);
    EXPECT_FLOAT_EQ(FromTouch().steerInput, 1.0f);
    // Released: back at 2000 degrees a second (40 per frame of 0.02 s).
    EventSystem::InjectPointerUp(0, {300, 300});
    Frames(1);
    EXPECT_FALSE(wheel->IsPressed());
    EXPECT_NEAR(wheel->steeringWheelAngle, 230.0f, 0.01f);
    // Six frames after the release the wheel has turned back 240 of its 270 degrees. The next step
    // of 40 is larger than the 30 left and must end at 0, not at -10.
    Frames(5);
    EXPECT_NEAR(wheel->steeringWheelAngle, 30.0f, 0.01f);
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->steeringWheelAngle, 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(FromTouch().steerInput, 0.0f);
    // Below the return speed (20) a released wheel snaps to 0 at once.
    wheel->steeringWheelAngle = 15.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->steeringWheelAngle, 0.0f);
}

TEST_F(OnScreen, SteeringWheelTapDoesNotLeaveItHeld) {
    TorvaCarUISteeringWheelController* wheel = Wheel();
    wheel->steeringWheelAngle = 100.0f;
    // Press and release arrive before the next frame. The wheel has to notice the release all the
    // same: it goes from 100 to 60, one return step, in that frame.
    EventSystem::InjectClick(0, {230, 330});
    Frames(1);
    EXPECT_FALSE(wheel->IsPressed());
    EXPECT_NEAR(wheel->steeringWheelAngle, 60.0f, 0.01f);  // returning already
    // Held still inside the dead zone: the angle stays.
    wheel->steeringWheelAngle = 45.0f;
    // The finger rests about two pixels from the wheel's centre, where tiny movements would mean
    // large angles. A wheel not held would be back at 0 within these three frames, so the
    // unchanged 45 shows that the press alone stops the return.
    EventSystem::InjectPointerDown(0, {202, 301});
    Frames(3);
    EXPECT_FLOAT_EQ(wheel->steeringWheelAngle, 45.0f);
    EventSystem::InjectPointerUp(0, {202, 301});
}

TEST_F(OnScreen, SteeringWheelInputRounding) {
    TorvaCarUISteeringWheelController* wheel = Wheel();
    // The input is the angle over 270, rounded to two decimals. 33.75 gives exactly 0.125, and the
    // half goes to the even neighbour 0.12, not 0.13. -1.35 gives about -0.005, which becomes 0.
    struct Case {
        float angle, input;
    } cases[] = {{135, 0.5f}, {-270, -1.0f}, {270, 1.0f}, {33.75f, 0.12f}, {0, 0}, {-1.35f, 0.0f}};
    for (Case c : cases) {
        wheel->steeringWheelAngle = c.angle;
        EXPECT_FLOAT_EQ(wheel->GetSteeringWheelInput(), c.input) << c.angle;
    }
    // Another control kind selected: the wheel does not steer.
    TorvaCarSettings::instance->mobileController = TorvaCarSettings::MobileController::TouchScreen;
    // This angle would give an input well away from 0 if the wheel were still in charge.
    wheel->steeringWheelAngle = 100.0f;
    wheel->input = 0.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->input, 0.0f);
}

TEST_F(OnScreen, JoystickStaysOnItsRim) {
    engine::RectTransform* bg =
        Box("Joystick", canvas->transform(), {200, 0}, {200, 200});  // centre (600, 300)
    bg->gameObject()->AddComponent<engine::Image>();
    engine::RectTransform* knob = Box("Knob", bg, {0, 0}, {60, 60});
    auto* stick = bg->gameObject()->AddComponent<TorvaCarUIJoystick>();
    stick->backgroundSprite = bg;
    stick->handleSprite = knob;
    stick->touchAxisName = "Stick";
    Frames(1);
    EXPECT_NEAR(stick->joystickPosition.x, 600.0f, 0.01f);
    // The joystick answers within the pointer events themselves, so no frame runs from here to the
    // end. Its radius is 100: 50 pixels to the right is 0.5, and 300 pixels down is cut back to
    // the rim, which gives -1 and a knob offset of -100.
    EventSystem::InjectPointerDown(0, {600, 300});
    EventSystem::InjectPointerMove(0, {650, 300});
    EXPECT_NEAR(stick->inputHorizontal(), 0.5f, 1e-4f);
    EventSystem::InjectPointerMove(0, {600, 0});  // far beyond the rim
    EXPECT_NEAR(stick->inputVertical(), -1.0f, 1e-4f);
    EXPECT_NEAR(knob->anchoredPosition().y, -100.0f, 1e-3f);
    // The joystick has two directions, so its axis name gets a suffix; the vertical one is read
    // here.
    EXPECT_NEAR(TouchControls::GetAxis("Stick-Y"), -1.0f, 1e-4f);
    EventSystem::InjectPointerUp(0, {600, 0});
    EXPECT_EQ(stick->inputVector, Vector2::zero());
    EXPECT_EQ(knob->anchoredPosition(), Vector2::zero());
}

// The shipped on-screen controls: pedals and wheel drive the touch axes a car's input reads.
TEST_F(OnScreen, ControlsPrefabDrivesTheTouchAxes) {
    engine::GameObject* prefab = engine::Resources::LoadPrefab("vehicle/UI/TorvaCarMobileControls");
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* controls = engine::Instantiate(prefab);
    ASSERT_NE(controls, nullptr);
    Frames(1);
    auto* wheel = controls->GetComponentInChildren<TorvaCarUISteeringWheelController>();
    ASSERT_NE(wheel, nullptr);
    // The search includes inactive objects, because the joystick need not be switched on while the
    // steering wheel is the selected control.
    auto* stick = controls->GetComponentInChildren<TorvaCarUIJoystick>(true);
    ASSERT_NE(stick, nullptr);
    EXPECT_TRUE(stick->backgroundSprite && stick->handleSprite);
    EXPECT_EQ(controls->GetComponentsInChildren<TorvaCarUIController>().size(), 3u);

    // Finger 0 holds the gas while finger 1 makes the same quarter turn about the wheel's centre
    // as in the wheel test above, hence 0.33 again. Ten frames are twice what the pedal needs to
    // reach 1.
    EventSystem::InjectPointerDown(0, {710, 110});  // the gas pedal, bottom right
    Vector2 c(170, 170);                            // the wheel, bottom left
    EventSystem::InjectPointerDown(1, c + Vector2(0, 100));
    EventSystem::InjectPointerMove(1, c + Vector2(70, 70));
    EventSystem::InjectPointerMove(1, c + Vector2(100, 0));
    Frames(10);
    TorvaCarInputs in = FromTouch();
    EXPECT_FLOAT_EQ(in.throttleInput, 1.0f);
    EXPECT_FLOAT_EQ(in.steerInput, 0.33f);
    EXPECT_FLOAT_EQ(in.brakeInput, 0.0f);
}

#include "engine/render/QualitySettings.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "game/TorvaCarController/Scripts/TorvaCarUseless.h"

TEST_F(OnScreen, OptionsDropdownShowsTheCurrentSettingAtCreation) {
    using Useless = TorvaCarUseless::Useless;
    struct Row {
        Useless kind;
        int qualityLevel;
        int shown;
    };
    // The Behavior row expects this index to be shown, whatever the quality level is.
    TorvaCarSettings::instance->behaviorSelectedIndex = 1;
    const Row rows[] = {
        {Useless::Graphics, 0, 0},           {Useless::Graphics, 1, 1},
        {Useless::Graphics, 2, 2},           {Useless::MainController, 2, 0},
        {Useless::Behavior, 0, 1},           {Useless::MobileControllers, 0, 2 /*steering wheel*/},
    };
    for (const Row& r : rows) {
        engine::QualitySettings::SetQualityLevel(r.qualityLevel);
        auto* box = Box("options", canvas->transform(), {0, 0}, {200, 40});
        // The box is inactive while its options and kind are filled in, because the setting is
        // read when the object wakes. Active from the start, it would be read before the kind was
        // set.
        box->gameObject()->SetActive(false);
        auto* dropdown = box->gameObject()->AddComponent<engine::Dropdown>();
        dropdown->AddOptions({"a", "b", "c", "d"});
        box->gameObject()->AddComponent<TorvaCarUseless>()->useless = r.kind;
        box->gameObject()->SetActive(true);  // created now, with its kind set
        EXPECT_EQ(dropdown->value(), r.shown) << static_cast<int>(r.kind) << " at level " << r.qualityLevel;
    }
    // A level outside the list is refused; the current one stays.
    engine::LogCapture logs;
    // Three levels, 0 to 2, are accepted in the rows above; 3 and -1 lie just outside them. The
    // level that stays is the 0 set by the last row, so changing that row changes the expected
    // value here.
    engine::QualitySettings::SetQualityLevel(3);
    engine::QualitySettings::SetQualityLevel(-1);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Warning, "no quality level"), 2);
}

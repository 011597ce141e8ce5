/*
 * Injects pointer events on a steering wheel and checks the angle it builds up and the input
 * derived from it. Clockwise is positive, and the input is the angle over the maximum, rounded to
 * hundredths: 90 / 270 gives 0.33. Each injected event is followed by a frame that handles it, and
 * a wheel that is not held turns back to zero as frames pass.
 */
#include "DashboardTestUtil.h"
#include "engine/ui/EventSystem.h"

using engine::EventSystem;
using engine::Vector2;

namespace {

// A wheel image of 200 x 200 centred on screen (200, 300).
class SteeringWheelTest : public DashboardTest {
protected:
    UISteeringWheelController* Wheel(float maxAngle = 270.0f) {
        canvas = MakeCanvas();
        engine::GameObject* go = Part("Wheel", {-200, 0}, {200, 200});
        go->AddComponent<engine::Image>();
        auto* w = go->AddComponent<UISteeringWheelController>();
        w->SteeringWheelMaximumSteerAngle = maxAngle;
        engine::UiSystem::UpdateLayout();
        Frames(1);  // initialised on its first frame
        return w;
    }
    // Down at `from`, then a drag through each point, one frame each.
    static void Drag(Vector2 from, std::initializer_list<Vector2> through) {
        // No pointer up is sent, so the wheel is still held when this returns.
        EventSystem::InjectPointerDown(0, from);
        Frames(1);
        for (Vector2 p : through) {
            EventSystem::InjectPointerMove(0, p);
            Frames(1);
        }
    }
};

}  // namespace

TEST_F(SteeringWheelTest, DragsTurnTheWheelBySideAndStopAtTheLimit) {
    struct Case {
        const char* name;
        Vector2 from;
        std::vector<Vector2> through;
        float angle, input;
    };
    // Angles count from straight up around (200, 300), so (200, 400) is 0 and (300, 300) is 90.
    // The long drag covers seven quarter turns, 630 degrees, of which 270 remain. Its points at x
    // 201 and 199 lie just off the vertical, which keeps each step short of or past a half turn
    // from up.
    const std::vector<Case> cases = {
        {"quarter turn clockwise over the top", {200, 400}, {{270, 370}, {300, 300}}, 90.0f, 0.33f},
        {"quarter turn anticlockwise over the top", {200, 400}, {{130, 370}, {100, 300}}, -90.0f, -0.33f},
        {"round and round: held at the limit", {200, 400},
         {{300, 300}, {201, 200}, {100, 300}, {199, 400}, {300, 300}, {201, 200}, {100, 300}}, 270.0f, 1.0f},
        {"inside the dead zone: no turn", {200, 400}, {{203, 302}, {200, 304}}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh engine, so no angle or held pointer carries over.
        SetUp();
        UISteeringWheelController* w = Wheel();
        EventSystem::InjectPointerDown(0, c.from);
        Frames(1);
        EXPECT_TRUE(w->IsSteeringWheelPressed());
        for (Vector2 p : c.through) {
            EventSystem::InjectPointerMove(0, p);
            Frames(1);
        }
        EXPECT_NEAR(w->SteeringWheelAngle, c.angle, 0.02f);
        EXPECT_FLOAT_EQ(w->Input, c.input);
        EventSystem::InjectPointerUp(0, c.through.back());
        Frames(1);
        TearDown();
    }
}

TEST_F(SteeringWheelTest, LeavingTheDeadZoneCausesNoJump) {
    // Were the press angle of 0 still remembered on leaving the dead zone, the last step would
    // turn the wheel by 90.
    UISteeringWheelController* w = Wheel();
    // Into the dead zone below the centre (angle 180 from up), then out to the right.
    Drag({200, 400}, {{200, 297}, {203, 300}, {300, 300}});
    // Only the last step turned: from the remembered 90 degrees (203, 300) to 90 degrees.
    EXPECT_NEAR(w->SteeringWheelAngle, 0.0f, 0.02f);
}

TEST_F(SteeringWheelTest, ReleasedWheelReturnsTwentyDegreesAFrame) {
    struct Case {
        float from;
        int frames;
    };
    for (const Case c : {Case{15.0f, 1}, Case{270.0f, 14}, Case{-40.0f, 2}}) {
        SCOPED_TRACE(c.from);
        SetUp();
        UISteeringWheelController* w = Wheel();
        w->SteeringWheelAngle = c.from;
        // One frame before the end the wheel must still be off centre: 270 - 13 * 20 = 10. The
        // last step stops at 0 instead of overshooting, as 15 - 20 would.
        Frames(c.frames - 1);
        EXPECT_NE(w->SteeringWheelAngle, 0.0f);
        Frames(1);
        EXPECT_FLOAT_EQ(w->SteeringWheelAngle, 0.0f);
        EXPECT_FLOAT_EQ(w->Input, 0.0f);
        TearDown();
    }
}

TEST_F(SteeringWheelTest, ATapLetsGoOfTheWheel) {
    UISteeringWheelController* w = Wheel();
    EventSystem::InjectPointerDown(0, {260, 360});
    Frames(1);
    EXPECT_TRUE(w->IsSteeringWheelPressed());
    EventSystem::InjectPointerUp(0, {260, 360});
    Frames(1);
    EXPECT_FALSE(w->IsSteeringWheelPressed());
}

TEST_F(SteeringWheelTest, DisablingReleasesAndZeroesInputButKeepsTheAngle) {
    UISteeringWheelController* w = Wheel();
    Drag({200, 400}, {{270, 370}, {300, 300}});
    ASSERT_FLOAT_EQ(w->Input, 0.33f);
    // The pointer is still down and no frame follows, so disabling alone must release the wheel,
    // and at once.
    w->set_enabled(false);
    EXPECT_FALSE(w->IsSteeringWheelPressed());
    EXPECT_FLOAT_EQ(w->Input, 0.0f);
    EXPECT_NEAR(w->SteeringWheelAngle, 90.0f, 0.02f);
}

TEST_F(SteeringWheelTest, InputRoundsHundredthsHalfToEven) {
    UISteeringWheelController* w = Wheel(100.0f);  // x is then the angle itself
    struct Case {
        float angle, input;
    };
    // Rounding halves away from zero would give 0.01 for 0.5 and 0.03 for 2.5; to even they give 0
    // and 0.02.
    for (const Case c : {Case{0.5f, 0.0f}, Case{1.5f, 0.02f}, Case{2.5f, 0.02f}, Case{-1.5f, -0.02f}}) {
        SCOPED_TRACE(c.angle);
        w->SteeringWheelAngle = c.angle;
        // Read directly, since a frame would first turn the released wheel back to zero.
        EXPECT_FLOAT_EQ(w->GetSteeringWheelInput(), c.input);
    }
}

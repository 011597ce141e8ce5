/*
 * Drives the static Input class the way a platform layer and a game would: events go in through
 * the Feed functions, PlayerLoop::Step applies them, and the getters are read afterwards. Keys,
 * axes, mouse, touches and tilt all follow that order of feed, step, read, and edges or movement
 * last until the following step. The state is shared by the whole process, so the fixture resets
 * the player loop around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/input/Input.h"

using engine::Input;
using engine::KeyCode;
using engine::PlayerLoop;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerLoop::ResetAll(); }
    void TearDown() override { PlayerLoop::ResetAll(); }
};

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
    Input::FeedKey(KeyCode::Space, true);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));  // not before the next input step
    PlayerLoop::Step(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    // The same key is also reachable by its name and through the "Jump" button, which needs no
    // setup here.
    EXPECT_TRUE(Input::GetKey("space"));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::anyKeyDown());
    PlayerLoop::Step(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    Input::FeedKey(KeyCode::Space, false);
    PlayerLoop::Step(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    PlayerLoop::Step(1);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
}

// Both events arrive before the step, so edges have to be recorded per event. Comparing the held
// state of two frames would find no change and lose the tap.
TEST_F(InputTest, TapWithinOneFrameReportsDownAndUpButNotHeld) {
    Input::FeedKey(KeyCode::F, true);
    Input::FeedKey(KeyCode::F, false);
    PlayerLoop::Step(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::F));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::F));
    EXPECT_FALSE(Input::GetKey(KeyCode::F));
}

TEST_F(InputTest, HorizontalAxisRawSnapsSmoothedRampsAtSensitivity) {
    Input::FeedKey(KeyCode::RightArrow, true);
    PlayerLoop::Step(1, 0.1f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5f);  // sensitivity 3 per second
    // Four steps of 0.3 would make 1.2 without the cap.
    PlayerLoop::Step(3, 0.1f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);  // capped at 1
    // The opposite key snaps through zero first.
    Input::FeedKey(KeyCode::RightArrow, false);
    Input::FeedKey(KeyCode::A, true);
    // The smoothed value stood at 1, so without the snap to zero this step would give 1 - 0.3 =
    // 0.7 instead of -0.3.
    PlayerLoop::Step(1, 0.1f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f);
    // Released: gravity 3 per second back to 0.
    Input::FeedKey(KeyCode::A, false);
    // -0.3 + 3 x 0.05 = -0.15. The next step could move 0.3, more than is left, so it must stop at
    // 0 rather than swing to 0.15.
    PlayerLoop::Step(1, 0.05f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.15f, 1e-5f);
    PlayerLoop::Step(1, 0.1f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // Both keys of an axis cancel.
    Input::FeedKey(KeyCode::W, true);
    Input::FeedKey(KeyCode::DownArrow, true);
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
}

TEST_F(InputTest, MouseAxesPositionButtonsAndScroll) {
    Input::FeedMousePosition({100, 50});
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);  // the first position is no movement
    // The move is (30, -10) px, and the same 0.1 factor turns it into 3 and -1 and the scroll of 2
    // into 0.2. mouseScrollDelta stays unscaled.
    Input::FeedMousePosition({130, 40});
    Input::FeedMouseButton(1, true);
    Input::FeedScroll({0, 2});
    PlayerLoop::Step(1);
    EXPECT_EQ(Input::mousePosition(), engine::Vector3(130, 40, 0));
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 3.0f, 1e-5f);  // 30 px x 0.1
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -1.0f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), 0.2f, 1e-5f);
    EXPECT_EQ(Input::mouseScrollDelta(), engine::Vector2(0, 2));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetButton("Fire2"));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // A button number out of range reads as not pressed.
    EXPECT_FALSE(Input::GetMouseButton(99));
    // Without new events movement and scroll fall back to 0, while the held button stays down.
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::mouseScrollDelta(), engine::Vector2(0, 0));
    EXPECT_TRUE(Input::GetMouseButton(1));
}

TEST_F(InputTest, MultiTouchPhasesAndDeltas) {
    Input::FeedTouchDown(0, {10, 10});
    Input::FeedTouchDown(1, {200, 100});
    PlayerLoop::Step(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    // Finger 0 moves by (15 - 10, 20 - 10) = (5, 10); finger 1 gets no event and so turns
    // Stationary.
    Input::FeedTouchMove(0, {15, 20});
    PlayerLoop::Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, engine::Vector2(5, 10));
    EXPECT_EQ(Input::GetTouch(1).phase, engine::TouchPhase::Stationary);
    // Lifted fingers stay listed for one more step so their last phase can be read; the extra true
    // turns Ended into Canceled. They are lifted in reverse order, yet index 0 is still finger 0.
    Input::FeedTouchUp(1, {200, 100});
    Input::FeedTouchUp(0, {15, 20}, true);
    PlayerLoop::Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, engine::TouchPhase::Ended);
    PlayerLoop::Step(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
}

TEST_F(InputTest, MouseActsAsOneTouchUntilTurnedOff) {
    // The position is fed before the press, so the simulated touch begins at (40, 60).
    Input::FeedMousePosition({40, 60});
    Input::FeedMouseButton(0, true);
    PlayerLoop::Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, engine::Vector2(40, 60));
    Input::FeedMousePosition({50, 60});
    PlayerLoop::Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Moved);
    Input::FeedMouseButton(0, false);
    PlayerLoop::Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    PlayerLoop::Step(1);
    EXPECT_EQ(Input::touchCount(), 0);

    // With the simulation off the press still reaches the mouse button; just the touch list stays
    // empty.
    Input::set_simulateTouchWithMouse(false);
    Input::FeedMouseButton(0, true);
    PlayerLoop::Step(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::GetMouseButton(0));
}

TEST_F(InputTest, TiltFromSensorElseKeypadAndBackKey) {
    EXPECT_EQ(Input::acceleration(), engine::Vector3(0, 0, -1));
    Input::FeedKey(KeyCode::Keypad6, true);
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(Input::acceleration().x, 1.0f);
    // Keypad6 is still held here, so x reading -0.25 instead of 1 shows that a sensor sample takes
    // over from the keypad.
    Input::FeedAcceleration({-0.25f, 0.1f, -0.9f});
    PlayerLoop::Step(1);
    EXPECT_TRUE(Input::accelerometerPresent());
    EXPECT_EQ(Input::acceleration(), engine::Vector3(-0.25f, 0.1f, -0.9f));
    Input::FeedKey(KeyCode::Escape, true);
    PlayerLoop::Step(1);
    EXPECT_TRUE(Input::GetBackKeyDown());
}

TEST_F(InputTest, UnknownAxisLogsOnceAndReadsZeroAndCustomAxesCombine) {
    engine::LogCapture logs;
    EXPECT_FLOAT_EQ(Input::GetAxis("Nope"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Nope"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Nope"));
    // Three lookups of the same missing name, through both axis getters and GetButton, add up to
    // one error.
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    EXPECT_FALSE(Input::HasAxis("Nope"));

    // The new entry shares its name with the built-in axis. L moves just this entry, and at
    // sensitivity 1000 any step longer than 1 ms takes it to the cap of 1.
    engine::InputAxis alt;
    alt.name = "Horizontal";
    alt.negative = KeyCode::J;
    alt.positive = KeyCode::L;
    alt.sensitivity = 1000;
    Input::AddAxis(alt);
    Input::FeedKey(KeyCode::L, true);
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);  // the larger entry wins
}

TEST_F(InputTest, KeyNamesRoundTrip) {
    for (KeyCode k : {KeyCode::A, KeyCode::Alpha5, KeyCode::LeftShift, KeyCode::Keypad3, KeyCode::F11,
                      KeyCode::Mouse2, KeyCode::UpArrow, KeyCode::Escape})
        EXPECT_EQ(engine::KeyCodeFromName(engine::KeyCodeName(k)), k) << engine::KeyCodeName(k);
    // Lookup ignores case. "f13" looks like a function key name but gives None, just like a bogus
    // one.
    EXPECT_EQ(engine::KeyCodeFromName("LEFT SHIFT"), KeyCode::LeftShift);
    EXPECT_EQ(engine::KeyCodeFromName("f13"), KeyCode::None);
    EXPECT_EQ(engine::KeyCodeFromName("bogus"), KeyCode::None);
}

}  // namespace

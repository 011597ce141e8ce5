/*
 * Exercises the static TouchControls store that on-screen widgets write to and game code reads by
 * name. Presses, releases and axis deltas wait for the next PlayerLoop::Step, while SetAxis shows
 * at once and holds. Widgets may share a name, so presses and registrations are counted rather
 * than kept as a plain flag. The fixture resets this shared state around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"

using engine::PlayerLoop;
using engine::TouchControls;

namespace {

class TouchControlsTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerLoop::ResetAll(); }
    void TearDown() override { PlayerLoop::ResetAll(); }
};

TEST_F(TouchControlsTest, ButtonPressedHeldReleasedWithEvents) {
    TouchControls::RegisterButton("Gas");
    std::vector<std::string> seen;
    TouchControls::buttonPressed().Add([&](const std::string& n) {
        // Asking for the button inside the handler records whether the held state is already set
        // when the event fires; "down Gas held" below requires that it is.
        seen.push_back("down " + n + (TouchControls::GetButton(n) ? " held" : ""));
    });
    TouchControls::buttonReleased().Add([&](const std::string& n) { seen.push_back("up " + n); });
    TouchControls::Press("Gas");
    EXPECT_FALSE(TouchControls::GetButton("Gas"));  // takes effect at the next input step
    PlayerLoop::Step(1);
    EXPECT_TRUE(TouchControls::GetButtonDown("Gas"));
    EXPECT_TRUE(TouchControls::GetButton("Gas"));
    PlayerLoop::Step(1);
    EXPECT_FALSE(TouchControls::GetButtonDown("Gas"));
    EXPECT_TRUE(TouchControls::GetButton("Gas"));
    TouchControls::Release("Gas");
    PlayerLoop::Step(1);
    EXPECT_TRUE(TouchControls::GetButtonUp("Gas"));
    EXPECT_FALSE(TouchControls::GetButton("Gas"));
    // One entry per edge: the frame in which the button is merely held adds nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"down Gas held", "up Gas"}));
    // Reading an unknown button gives false and does not create it, as the HasButton check after
    // it shows.
    EXPECT_FALSE(TouchControls::GetButton("Brake"));
    EXPECT_FALSE(TouchControls::HasButton("Brake"));
}

TEST_F(TouchControlsTest, TwoWidgetsSharingANameHoldUntilBothRelease) {
    // Two presses count as 2. The first release leaves 1, so the button stays held with no up
    // edge; the second reaches 0 and ends it. Press works here without RegisterButton.
    TouchControls::Press("Handbrake");
    TouchControls::Press("Handbrake");
    PlayerLoop::Step(1);
    TouchControls::Release("Handbrake");
    PlayerLoop::Step(1);
    EXPECT_TRUE(TouchControls::GetButton("Handbrake"));
    EXPECT_FALSE(TouchControls::GetButtonUp("Handbrake"));
    TouchControls::Release("Handbrake");
    PlayerLoop::Step(1);
    EXPECT_TRUE(TouchControls::GetButtonUp("Handbrake"));
}

TEST_F(TouchControlsTest, QuickTapStillShowsOneFrameOfDown) {
    // Both calls land in the same step, so the two edges share one frame and the button never
    // reads as held.
    TouchControls::Press("Gear-Up");
    TouchControls::Release("Gear-Up");
    PlayerLoop::Step(1);
    EXPECT_TRUE(TouchControls::GetButtonDown("Gear-Up"));
    EXPECT_TRUE(TouchControls::GetButtonUp("Gear-Up"));
    EXPECT_FALSE(TouchControls::GetButton("Gear-Up"));
}

TEST_F(TouchControlsTest, AxesWrittenByJoysticksAndHasAxis) {
    EXPECT_FALSE(TouchControls::HasAxis("TouchPad-X"));
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("TouchPad-X"), 0.0f);
    TouchControls::RegisterAxis("Main-Joystick-X");
    EXPECT_TRUE(TouchControls::HasAxis("Main-Joystick-X"));
    TouchControls::SetAxis("Main-Joystick-X", 0.75f);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("Main-Joystick-X"), 0.75f);
    PlayerLoop::Step(2);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("Main-Joystick-X"), 0.75f);  // holds until written
    TouchControls::UnregisterAxis("Main-Joystick-X");
    EXPECT_FALSE(TouchControls::HasAxis("Main-Joystick-X"));
    TouchControls::SetAxis("Main-Joystick-X", 0.5f);  // writing registers
    EXPECT_TRUE(TouchControls::HasAxis("Main-Joystick-X"));
    // A reset drops registrations as well as values.
    PlayerLoop::ResetAll();
    EXPECT_FALSE(TouchControls::HasAxis("Main-Joystick-X"));
}

TEST_F(TouchControlsTest, AxisStaysUntilItsLastRegistrationGoes) {
    // The count goes from 2 to 1 and the axis stays, then to 0 and it goes. Each user must
    // therefore unregister once for every time it registered.
    TouchControls::RegisterAxis("TouchPad-X");  // a reader
    TouchControls::RegisterAxis("TouchPad-X");  // a pad
    TouchControls::UnregisterAxis("TouchPad-X");
    EXPECT_TRUE(TouchControls::HasAxis("TouchPad-X"));
    TouchControls::UnregisterAxis("TouchPad-X");
    EXPECT_FALSE(TouchControls::HasAxis("TouchPad-X"));
}

TEST_F(TouchControlsTest, DragDeltasLastOneFrame) {
    // Deltas of one frame add up: 3 - 1 = 2. A step without new deltas returns the axis to 0,
    // unlike a value written by SetAxis.
    TouchControls::AddAxisDelta("TouchPad-Y", 3.0f);
    TouchControls::AddAxisDelta("TouchPad-Y", -1.0f);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("TouchPad-Y"), 0.0f);  // settles at the input step
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("TouchPad-Y"), 2.0f);
    PlayerLoop::Step(1);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("TouchPad-Y"), 0.0f);
}

TEST_F(TouchControlsTest, UnregisteredMidPressDropsThePress) {
    TouchControls::RegisterButton("Nitrous");
    TouchControls::Press("Nitrous");
    // The press is still waiting for the step at this point, so unregistering has to discard it;
    // otherwise the step would leave a removed button held.
    TouchControls::UnregisterButton("Nitrous");
    PlayerLoop::Step(1);
    EXPECT_FALSE(TouchControls::GetButton("Nitrous"));
}

}  // namespace

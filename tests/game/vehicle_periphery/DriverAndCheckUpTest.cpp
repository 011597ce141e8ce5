/*
 * Checks how an animated driver figure mirrors its car, and with it the animator's parameter
 * store, the car set-up checks and the on-screen info label. The fixture hangs a figure with an
 * animator under a hand-driven car and names four animator parameters for the character controller
 * to write. The tests then change the car's state, advance frames of 0.02 s and read the
 * parameters or the label back. Times are therefore counted in frames, and several cases depend on
 * the state that the step before them left behind.
 */
#include <string>
#include <vector>

#include "PeripheryWorld.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/ui/Text.h"
#include "game/TorvaCarController/Scripts/TorvaCarCharacterController.h"
#include "game/TorvaCarController/Scripts/TorvaCarCheckUp.h"
#include "game/TorvaCarController/Scripts/TorvaCarInfoLabel.h"

using engine::Animator;
using engine::AnimatorControllerParameterType;
using engine::GameObject;

namespace {

class Driver : public periphery::World {
protected:
    // The figure and its animator are in place before the controller is added, and the controller
    // is not handed the animator: the first test asserts that it found it by itself. The four
    // names given to the controller must match the registered parameters letter for letter, since
    // names are case-sensitive.
    void SetUp() override {
        World::SetUp();
        car = MakeHandCar();
        GameObject* figure = GameObject::Create("Driver");
        figure->transform()->SetParent(car->transform(), false);
        anim = figure->AddComponent<Animator>();
        anim->AddParameter("Steer", AnimatorControllerParameterType::Float);
        anim->AddParameter("Shift", AnimatorControllerParameterType::Bool);
        anim->AddParameter("Danger", AnimatorControllerParameterType::Bool);
        anim->AddParameter("Reverse", AnimatorControllerParameterType::Bool);
        driver = car->gameObject()->AddComponent<TorvaCarCharacterController>();
        driver->driverSteeringParameter = "Steer";
        driver->driverShiftingGearParameter = "Shift";
        driver->driverDangerParameter = "Danger";
        driver->driverReversingParameter = "Reverse";
        Frames(1);
    }
    // Replaces the car's velocity instead of adding to it, so speeds do not pile up between calls.
    // What does carry over is the controller's reversing state. The single frame lets the
    // controller see the new speed.
    void Backwards(float metresPerSecond) {
        car->rigid()->set_velocity(car->transform()->forward() * -metresPerSecond);
        Frames(1);
    }
    TorvaCarControllerV* car = nullptr;
    Animator* anim = nullptr;
    TorvaCarCharacterController* driver = nullptr;
};

}  // namespace

TEST_F(Driver, AnimationParametersFollowTheCar) {
    ASSERT_EQ(driver->animator.get(), anim);
    // Reversing with its hysteresis.
    struct Case {
        float back;
        bool reversing;
    } cases[] = {{3.0f, true}, {1.5f, true}, {0.5f, false}, {1.5f, false}, {2.0f, true}};
    // The order of the cases matters: 1.5 m/s counts as reversing after 3.0 but not after 0.5,
    // because between the two limits the previous answer stands. Reaching 2.0 switches it on
    // again.
    for (Case c : cases) {
        Backwards(c.back);
        EXPECT_EQ(anim->GetBool("Reverse"), c.reversing) << c.back;
    }
    // Impacts: 2.5 m/s and more shows danger for 0.1 s.
    engine::Collision soft, hard;
    soft.relativeVelocity = {2.4f, 0, 0};
    // This impact lies along another axis and is negative, so the size of the relative velocity
    // decides, not its direction.
    hard.relativeVelocity = {0, 0, -2.5f};
    driver->OnCollisionEnter(soft);
    Frames(1);
    EXPECT_FALSE(anim->GetBool("Danger"));
    driver->OnCollisionEnter(hard);
    Frames(1);
    EXPECT_TRUE(anim->GetBool("Danger"));
    // With the frame before, these five make 0.12 s, just past the window.
    Frames(5);
    EXPECT_FALSE(anim->GetBool("Danger"));
    // A gear change and 0.1 s after it.
    car->changingGear = true;
    Frames(3);
    EXPECT_TRUE(anim->GetBool("Shift"));
    car->changingGear = false;
    // Two frames are 0.04 s after the change ended, still inside the window; the four that follow
    // bring it to 0.12 s.
    Frames(2);
    EXPECT_TRUE(anim->GetBool("Shift"));
    Frames(4);
    EXPECT_FALSE(anim->GetBool("Shift"));
    // Steering eases toward the car's.
    car->steerInput = 1.0f;
    Frames(1);
    EXPECT_NEAR(anim->GetFloat("Steer"), 0.1f, 1e-4f);
    Frames(60);
    EXPECT_GT(anim->GetFloat("Steer"), 0.99f);
}

TEST_F(Driver, AnimatorParametersByNameIdAndDamping) {
    int id = Animator::StringToHash("Steer");
    EXPECT_EQ(id, Animator::StringToHash(std::string("Steer")));
    EXPECT_NE(id, Animator::StringToHash("steer"));
    anim->SetFloat(id, 0.0f);
    // The damped form moves on by the 0.02 s passed in, without a frame running. Five calls cover
    // 0.1 s of a 0.2 s damping time, so the value is under way but short of 1; the 200 calls below
    // cover 4 s and arrive. As this test runs no frames, the driver controller does not write its
    // own steering over these values.
    for (int i = 0; i < 5; ++i) anim->SetFloat(id, 1.0f, 0.2f, 0.02f);
    float damped = anim->GetFloat("Steer");
    EXPECT_GT(damped, 0.05f);
    EXPECT_LT(damped, 0.6f);
    for (int i = 0; i < 200; ++i) anim->SetFloat(id, 1.0f, 0.2f, 0.02f);
    EXPECT_NEAR(anim->GetFloat(id), 1.0f, 1e-3f);

    // The last argument is the starting value of a whole-number parameter: Gear reads 2 before it
    // is set, and Rebind at the end brings it back from 4 to 2.
    anim->AddParameter("Gear", AnimatorControllerParameterType::Int, 0, 2);
    anim->AddParameter("Wave", AnimatorControllerParameterType::Trigger);
    EXPECT_EQ(anim->GetInteger("Gear"), 2);
    anim->SetInteger(Animator::StringToHash("Gear"), 4);
    EXPECT_EQ(anim->GetInteger("Gear"), 4);
    anim->SetTrigger("Wave");
    // Looking at a trigger leaves it set; consuming it reports true once and clears it.
    EXPECT_TRUE(anim->IsTriggerSet("Wave"));
    EXPECT_TRUE(anim->ConsumeTrigger("Wave"));
    EXPECT_FALSE(anim->ConsumeTrigger("Wave"));

    // Unknown names and wrong kinds change nothing and warn once each.
    engine::LogCapture log;
    anim->SetBool("Nope", true);
    anim->SetBool("Nope", true);
    // Steer exists but holds a float, which makes the second warning. The repeated Nope and the
    // read of it below add none.
    anim->SetBool("Steer", true);
    EXPECT_FALSE(anim->GetBool("Nope"));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
    anim->Rebind();
    EXPECT_EQ(anim->GetInteger("Gear"), 2);
}

// The configuration messages in their fixed order.
TEST_F(Driver, IncorrectConfigurationMessagesInOrder) {
    const std::string minMax = "Min engine rpm must be lower than max engine rpm!";
    const std::string maxMin = "Max engine rpm must be higher than min engine rpm!";
    const std::string downUp = "Gear shift down rpm must be lower than gear shift up rpm!";
    const std::string upDown = "Gear shift up rpm must be higher than gear shift down rpm!";
    const std::string downMin = "Gear shift down rpm must be higher than min engine rpm!";
    const std::string upMax = "Gear shift up rpm must be lower than max engine rpm!";
    const std::string rpmClose = "Max and min engine rpms are too close to each other!";
    const std::string shiftClose = "Gear shift up and down rpms are too close to each other!";
    struct Case {
        float min, max, up, down;
        std::vector<std::string> messages;
    };
    // Limits that are equal count as wrong, as the last row shows with 7000 against 7000 and 1000
    // against 1000. An engine range of 2500 is too close while 6000 is not; a shift gap of 500 is
    // too close while 2700 is not. A pair the wrong way round earns the closeness message as well.
    const std::vector<Case> cases = {
        {1000, 7000, 6500, 3500, {}},
        {1000, 3500, 3600, 900, {downMin, upMax, rpmClose}},
        {8000, 7000, 6500, 3500, {minMax, maxMin, downMin, rpmClose}},
        {1000, 7000, 3000, 3500, {downUp, upDown, shiftClose}},
        {1000, 7000, 4000, 3500, {shiftClose}},
        {1000, 7000, 7000, 1000, {downMin, upMax}},
    };
    for (const Case& c : cases) {
        car->minEngineRPM = c.min;
        car->maxEngineRPM = c.max;
        car->gearShiftUpRPM = c.up;
        car->gearShiftDownRPM = c.down;
        EXPECT_EQ(TorvaCarCheckUp::IncorrectConfiguration(car), c.messages) << c.min << " " << c.max;
    }
}

TEST_F(Driver, CheckUpFindsWrongAxesAndWheelRoles) {
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetParent(car->transform(), false);
    auto* mf = body->AddComponent<engine::MeshFilter>();
    body->transform()->set_localRotation(engine::Quaternion::Euler(0, 10, 0));
    // A tilt of 10 degrees passes and 20 does not. The null entry must be skipped without a crash
    // or a false alarm.
    EXPECT_FALSE(TorvaCarCheckUp::HaveWrongAxis(car->gameObject(), {mf, nullptr}));
    body->transform()->set_localRotation(engine::Quaternion::Euler(0, 20, 0));
    EXPECT_TRUE(TorvaCarCheckUp::HaveWrongAxis(car->gameObject(), {mf}));
    EXPECT_TRUE(TorvaCarCheckUp::HaveCollider(car->gameObject()));
    EXPECT_TRUE(TorvaCarCheckUp::GetRigids(car->gameObject()).empty());  // its own body does not count
    EXPECT_EQ(TorvaCarCheckUp::HaveWrongOverride(car), (std::array<bool, 4>{false, false, false, false}));
}

TEST_F(Driver, InfoLabelShowsFor1Point5Seconds) {
    GameObject* go = GameObject::Create("Info");
    go->AddComponent<engine::RectTransform>();
    auto* text = go->AddComponent<engine::Text>();
    auto* label = go->AddComponent<TorvaCarInfoLabel>();
    EXPECT_EQ(TorvaCarInfoLabel::Instance(), label);
    Frames(1);
    EXPECT_TRUE(text->enabled());  // a fresh label shows for its first 0.5 s
    Frames(30);
    EXPECT_FALSE(text->enabled());
    label->ShowInfo("first");
    Frames(50);
    label->ShowInfo("second");  // restarts the window
    // By now the first text is 2 s old, but the second only 1 s, so the label is still on. The
    // next 30 frames take the second to 1.6 s and hide it.
    Frames(50);
    EXPECT_TRUE(text->enabled());
    EXPECT_EQ(text->text, "second");
    Frames(30);
    EXPECT_FALSE(text->enabled());
    // The routine form holds its text for its own time.
    label->StartCoroutine(label->ShowInfoCo("held", 3.0f));
    // 120 frames are 2.4 s, inside the 3 s asked for but far beyond the usual 1.5 s; 40 more make
    // 3.2 s.
    Frames(120);
    EXPECT_TRUE(text->enabled());
    Frames(40);
    EXPECT_FALSE(text->enabled());
}

TEST_F(Driver, BareInfoLabelDoesNothing) {
    TorvaCarInfoLabel* label = TorvaCarInfoLabel::Instance();  // made on a bare object
    ASSERT_NE(label, nullptr);
    // With no text component beside it, the label must get through both this call and its frame
    // updates with its text reference empty.
    label->ShowInfo("nothing to show it on");
    Frames(3);
    EXPECT_FALSE(label->text);
}

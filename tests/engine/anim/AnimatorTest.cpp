/*
 * Checks the animator from controller JSON to bone pose: state changes, behaviours, root motion,
 * blending, layers, track sampling and the handling of bad assets. A test usually parses a
 * controller, builds a small two-object character with synthetic clips, sets parameters and calls
 * Update() with chosen time steps, then reads the state name or the position of the "Hips" bone.
 * The clips move in straight lines at known speeds, so expected positions can be worked out by
 * hand. Tests that change the content root put it back, because it is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"

using engine::AnimationClip;
using engine::Animator;
using engine::Quaternion;
using engine::TrackProperty;
using engine::Vector3;
using engine::Vector4;

namespace {

// Resets the engine on both sides of a test, so objects and static state left by one, even a
// failed one, don't reach the next.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { engine::PlayerLoop::ResetAll(); }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }
};

// A clip moving "Hips" from `from` to `to` over `length` seconds.
std::shared_ptr<AnimationClip> Move(const char* name, Vector3 from, Vector3 to, float length = 1.0f) {
    // Two keys, at 0 and at `length`, give a constant speed: the default clip from z 0 to 1 stands
    // at 0.25 after a quarter second. The track finds its bone by the name "Hips".
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->AddTrack("Hips", TrackProperty::Position, {0.0f, length}, {Vector4(from), Vector4(to)});
    return c;
}

// Parses a controller from text without touching a file. It uses EXPECT rather than ASSERT because
// ASSERT returns without a value and can't be used in a function that returns one, so after a bad
// parse the test carries on with whatever was read.
std::shared_ptr<engine::AnimatorController> Controller(const std::string& json) {
    auto c = std::make_shared<engine::AnimatorController>();
    std::string error;
    EXPECT_TRUE(c->ReadJson(engine::Json::parse(json), error)) << error;
    c->path = "Test";
    return c;
}

// Plain pointers to objects that the engine holds, so a Character must not be used after
// PlayerLoop::ResetAll(). Tests that reset midway build a new one.
struct Character {
    engine::GameObject* go;
    engine::Transform* hips;
    Animator* anim;
};

// Builds "Hero" with a child "Hips", the bone the clips move. Clip names must match the "clip"
// entries in the controller JSON, as that is how states find them. Run keeps y at 1 while Idle and
// Walk keep it at 0, so the bone's height shows how much of Run is in a mix.
Character MakeCharacter(std::shared_ptr<engine::AnimatorController> controller) {
    Character ch;
    ch.go = engine::GameObject::Create("Hero");
    auto* hips = engine::GameObject::Create("Hips");
    hips->transform()->SetParent(ch.go->transform(), false);
    ch.hips = hips->transform();
    ch.anim = ch.go->AddComponent<Animator>();
    ch.anim->runtimeAnimatorController = std::move(controller);
    ch.anim->AddClip(Move("Idle", {0, 0, 0}, {0, 0, 0}));
    ch.anim->AddClip(Move("Walk", {0, 0, 0}, {0, 0, 1}));
    ch.anim->AddClip(Move("Run", {0, 1, 0}, {0, 1, 3}));
    ch.anim->AddClip(Move("Jump", {0, 0, 0}, {0, 2, 0}, 0.5f));
    return ch;
}

// The speed conditions are strict, so at exactly 0.6 neither Walk to Run nor Run to Walk fires and
// the current state stays. The transitions give no duration, and the tests expect the new state to
// be current after the same Update(). Jump doesn't loop and leaves at exit time 1.0, which is the
// end of its 0.5 s clip.
const char* kLocomotion = R"({
  "rootBone": "Hips",
  "parameters": [{"name": "Speed", "type": "float"}, {"name": "Jump", "type": "trigger"}],
  "layers": [{"name": "Base", "defaultState": "Idle",
    "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Walk", "behaviours": ["CountingBehaviour"]},
               {"name": "Run", "clip": "Run"}, {"name": "Jump", "clip": "Jump", "loop": false}],
    "transitions": [
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.1}]},
      {"from": "Walk", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.6}]},
      {"from": "Run", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.6}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}]},
      {"from": "Any", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "if"}]},
      {"from": "Jump", "to": "Idle", "exitTime": 1.0}]}]})";

// Counted outside the class because the animator creates the behaviour from its name in the JSON.
// They outlive a test, so a test that reads them sets them to zero first.
int enters = 0, exits = 0;
class CountingBehaviour : public engine::StateMachineBehaviour {
public:
    void OnStateEnter(Animator&, const engine::AnimatorStateInfo& info, int) override {
        EXPECT_EQ(info.name, "Walk");
        ++enters;
    }
    void OnStateExit(Animator&, const engine::AnimatorStateInfo&, int) override { ++exits; }
    // Reading back 7 shows that GetBehaviour returned a properly constructed object of this very
    // type.
    int marker = 7;
};
// Registers the class under its name, which is what lets the "behaviours" list in the JSON refer
// to it as a string.
ENGINE_STATE_BEHAVIOUR(CountingBehaviour)

TEST_F(AnimatorTest, GoesIdleWalkRunOnSpeedJumpsOnATriggerAndReturnsAfterExitTime) {
    Character ch = MakeCharacter(Controller(kLocomotion));
    {
        engine::LogCapture logs;
        ch.anim->SetFloat("Speed", 0.0f);  // the controller's parameters exist before the first step
        EXPECT_TRUE(ch.anim->HasParameter("Jump"));
        EXPECT_EQ(logs.Count(engine::LogLevel::Warning), 0);
    }
    // One row is one Update(): set a parameter or fire the trigger, advance by `dt`, then compare
    // the current state. An empty action leaves the parameters as they were, so rows depend on
    // those before them and can't be reordered.
    struct Step {
        const char* action;
        float value;
        float dt;
        const char* state;
    };
    const Step steps[] = {
        {"", 0, 0.1f, "Idle"},         {"speed", 0.05f, 0.1f, "Idle"},  // just under the walk threshold
        {"speed", 0.2f, 0.1f, "Walk"}, {"speed", 0.6f, 0.1f, "Walk"},   // 0.6 is not above 0.6
        {"speed", 1.0f, 0.1f, "Run"},  {"jump", 0, 0.1f, "Jump"},
        {"", 0, 0.45f, "Jump"},  // 0.45 of 0.5 s: before the exit time
        {"", 0, 0.1f, "Idle"},   // past it: back to the default, the trigger used once
        {"", 0, 0.1f, "Walk"},   // Speed still 1: walks, then runs
        {"", 0, 0.1f, "Run"},
    };
    for (const Step& s : steps) {
        if (std::string(s.action) == "speed") ch.anim->SetFloat("Speed", s.value);
        if (std::string(s.action) == "jump") ch.anim->SetTrigger("Jump");
        // One Update() takes one transition at most. With Speed at 1 both thresholds are passed,
        // yet the last two rows show Idle going to Walk in one step and to Run in the next.
        ch.anim->Update(s.dt);
        EXPECT_EQ(ch.anim->GetCurrentAnimatorStateInfo(0).name, s.state) << s.action << " " << s.value;
    }
    // Taking the transition uses up the trigger. If it stayed set, the transition from Any would
    // start Jump again.
    EXPECT_FALSE(ch.anim->IsTriggerSet("Jump"));
    // Parameters by name and by id are one value.
    ch.anim->SetFloat(Animator::StringToHash("Speed"), 0.3f);
    EXPECT_FLOAT_EQ(ch.anim->GetFloat("Speed"), 0.3f);
}

TEST_F(AnimatorTest, BehaviourEnteredAndExitedCallbacksFireOnceEach) {
    enters = exits = 0;
    Character ch = MakeCharacter(Controller(kLocomotion));
    // Fetched before the first Update(), so behaviours must exist as soon as they are asked for,
    // not only once their state is entered.
    auto* b = ch.anim->GetBehaviour<CountingBehaviour>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->marker, 7);
    // Speed is still 0, so this step settles in Idle and the entry into Walk falls inside the
    // counted loop.
    ch.anim->Update(0.1f);
    ch.anim->SetFloat("Speed", 0.3f);
    for (int i = 0; i < 5; ++i) ch.anim->Update(0.1f);  // enters Walk and stays
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 0);
    ch.anim->SetFloat("Speed", 0.0f);
    for (int i = 0; i < 5; ++i) ch.anim->Update(0.1f);  // back to Idle and stays
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
}

TEST_F(AnimatorTest, RootMotionMovesTheCharacterByTheClipsDelta) {
    // Names no default state and no loop flag, so it relies on the defaults: the only state starts
    // by itself and its clip repeats.
    const char* walkOnly =
        R"({"rootBone": "Hips", "layers": [{"states": [{"name": "Walk", "clip": "Walk"}]}]})";
    struct Case {
        const char* name;
        bool hook;
        float yaw;
        Vector3 moved;  // of the character after 1.5 s (one and a half loops of 1 m)
    };
    const Case cases[] = {
        {"moves itself", false, 0.0f, {0, 0, 1.5f}},
        {"turned: world space", false, 90.0f, {1.5f, 0, 0}},
        {"a hook takes the motion", true, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new character at the origin, since the expected values are distances
        // from there.
        engine::PlayerLoop::ResetAll();
        Character ch = MakeCharacter(Controller(walkOnly));
        // The clip moves along the character's own z. A yaw of 90 degrees turns that to world x,
        // hence 1.5 in x for the second case.
        ch.go->transform()->set_rotation(Quaternion::Euler(0, c.yaw, 0));
        ch.anim->applyRootMotion = true;
        Vector3 handed;
        // With a hook set, the animator hands over the motion instead of applying it. The
        // character stays put and the sum of the per-step deltas must hold the full distance.
        if (c.hook) ch.anim->onAnimatorMove = [&](Animator& a) { handed += a.deltaPosition(); };
        // Six steps of 0.25 s make 1.5 s and so cross the loop point at 1 s. The delta has to
        // bridge that wrap: taking end minus start of the clip position would lose a metre and
        // give 0.5 instead of 1.5.
        for (int i = 0; i < 6; ++i) ch.anim->Update(0.25f);
        EXPECT_NEAR((ch.go->transform()->position() - c.moved).magnitude(), 0.0f, 1e-4f);
        EXPECT_NEAR(ch.hips->localPosition().z, 0.0f, 1e-5f);  // the motion left the pose
        if (c.hook) {
            EXPECT_NEAR(handed.z, 1.5f, 1e-4f);
        }
    }
    // Without root motion the bone itself walks (in place of the character).
    engine::PlayerLoop::ResetAll();
    Character ch = MakeCharacter(Controller(walkOnly));
    ch.anim->Update(0.5f);
    EXPECT_NEAR(ch.hips->localPosition().z, 0.5f, 1e-5f);
    EXPECT_EQ(ch.go->transform()->position(), Vector3::zero());
    // The delta is worked out even when root motion is off, so code may read it without the
    // character being moved.
    EXPECT_NEAR(ch.anim->deltaPosition().z, 0.5f, 1e-5f);
}

TEST_F(AnimatorTest, BlendTreeOnSpeedAndCrossFadesMixPoses) {
    Character ch = MakeCharacter(Controller(R"({
      "parameters": [{"name": "Speed", "type": "float"}, {"name": "Go", "type": "bool"}],
      "layers": [{"states": [
        {"name": "Locomotion", "blendTree": {"parameter": "Speed", "children": [
            {"clip": "Idle", "threshold": 0}, {"clip": "Run", "threshold": 1}]}},
        {"name": "High", "clip": "Jump", "loop": false}],
        "transitions": [{"from": "Locomotion", "to": "High", "duration": 0.5,
                         "conditions": [{"parameter": "Go", "mode": "if"}]}]}]})"));
    // Pairs of Speed and expected height. Between the thresholds the weight is linear, so 0.25
    // gives 0.25 of Run's 1 m; outside them it is clamped, so -1 acts as 0 and 2 acts as 1.
    const std::pair<float, float> table[] = {
        {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (auto [speed, y] : table) {
        ch.anim->SetFloat("Speed", speed);
        // A step of zero length evaluates the pose for the new parameter without moving time on.
        ch.anim->Update(0.0f);
        EXPECT_NEAR(ch.hips->localPosition().y, y, 1e-5f) << speed;  // Idle at 0 m, Run at 1 m
    }
    ch.anim->SetFloat("Speed", 0.0f);
    ch.anim->SetBool("Go", true);
    ch.anim->Update(0.0f);   // the fade starts
    ch.anim->Update(0.25f);  // half way: Jump at 1 m (0.25 of 0.5 s) weighs half
    EXPECT_TRUE(ch.anim->IsInTransition(0));
    EXPECT_EQ(ch.anim->GetNextAnimatorStateInfo(0).name, "High");
    // Locomotion at Speed 0 is plain Idle at height 0. The fade is at 0.25 / 0.5 = 0.5, so the mix
    // is 0.5 * 0 + 0.5 * 1 = 0.5.
    EXPECT_NEAR(ch.hips->localPosition().y, 0.5f, 1e-4f);
    // The fade has now run 0.55 s, past its 0.5 s, so High moves from next state to current state.
    ch.anim->Update(0.3f);
    EXPECT_FALSE(ch.anim->IsInTransition(0));
    EXPECT_EQ(ch.anim->GetCurrentAnimatorStateInfo(0).name, "High");
}

TEST_F(AnimatorTest, AnUpperLayerOverridesByItsWeight) {
    Character ch = MakeCharacter(Controller(R"({"layers": [
        {"states": [{"name": "Low", "clip": "Idle"}]},
        {"weight": 0.25, "states": [{"name": "High", "clip": "Run"}]}]})"));
    // The base layer gives height 0 and the upper one 1. The upper layer is laid over the result
    // below by its weight: 0 + 0.25 * (1 - 0) = 0.25.
    ch.anim->Update(0.0f);
    EXPECT_NEAR(ch.hips->localPosition().y, 0.25f, 1e-5f);  // a quarter of the way to Run's 1 m
    EXPECT_EQ(ch.anim->layerCount(), 2);
    EXPECT_EQ(ch.anim->GetCurrentAnimatorStateInfo(1).name, "High");
}

TEST_F(AnimatorTest, BadControllersAndMissingClipsGiveOneErrorAndThePlaceholder) {
    // Pairs a faulty controller with a fragment its message must contain, so the wording around
    // the fragment may change. The cases cover no layers, an unknown target state, an undeclared
    // parameter, a mode that doesn't suit a float, and a wrong JSON type.
    struct Bad {
        const char* json;
        const char* error;
    };
    const Bad bad[] = {
        {R"({"layers": []})", "at least one layer"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]}]})",
         "no state \"B\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
            "conditions": [{"parameter": "Nope", "mode": "if"}]}]}]})",
         "undeclared parameter \"Nope\""},
        {R"({"parameters": [{"name": "S", "type": "float"}], "layers": [{"states": [{"name": "A"}],
            "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "S", "mode": "if"}]}]}]})",
         "does not fit"},
        {R"({"layers": [{"states": [{"name": "A", "speed": "fast"}]}]})", "must be a number"},
    };
    for (const Bad& b : bad) {
        // A new controller for each case, so nothing half read from one can affect the next.
        engine::AnimatorController c;
        std::string error;
        EXPECT_FALSE(c.ReadJson(engine::Json::parse(b.json), error)) << b.json;
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
    }
    // From a file: one error, an empty controller that plays nothing.
    auto dir = std::filesystem::temp_directory_path() / ("anim-test-" + std::to_string(::getpid()));
    // The process id in the folder name keeps test runs going on at the same time out of each
    // other's files.
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the cut-off JSON is on disk
    // before it is loaded.
    std::ofstream(dir / "Broken.controller.json") << "{\"layers\": [";
    engine::Resources::SetContentRoot(dir);
    engine::LogCapture logs;
    auto c = engine::Resources::Load<engine::AnimatorController>("Broken");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isPlaceholder);
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "Broken.controller.json"), 1);
    // Later tests load real content through this shared root, so it must not be left pointing at
    // the folder that is about to be deleted.
    engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    std::filesystem::remove_all(dir);

    // A state naming a missing clip plays an empty one, with one error.
    logs.Clear();
    Character ch =
        MakeCharacter(Controller(R"({"layers": [{"states": [{"name": "Dance", "clip": "Nope"}]}]})"));
    // Three updates but one error: a missing clip is reported once, not on every frame. The state
    // still runs under its name and the bone stays where it was.
    for (int i = 0; i < 3; ++i) ch.anim->Update(0.1f);
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "\"Nope\""), 1);
    EXPECT_EQ(ch.anim->GetCurrentAnimatorStateInfo(0).name, "Dance");
    EXPECT_EQ(ch.hips->localPosition(), Vector3::zero());
}

TEST_F(AnimatorTest, EnabledAnimatorsStepWithTheFrame) {
    Character ch =
        MakeCharacter(Controller(R"({"layers": [{"states": [{"name": "Walk", "clip": "Walk"}]}]})"));
    // No direct Update() here: the player loop has to step the animator itself. Thirty frames of
    // 1/60 s make 0.5 s, or 0.5 m of Walk, with a wider tolerance for the rounding that thirty
    // additions gather.
    engine::PlayerLoop::Step(30, 1.0f / 60.0f);
    EXPECT_NEAR(ch.hips->localPosition().z, 0.5f, 1e-3f);
    ch.anim->set_enabled(false);
    // Another half second with the animator disabled must leave the pose as it was, neither
    // advanced nor reset.
    engine::PlayerLoop::Step(30, 1.0f / 60.0f);
    EXPECT_NEAR(ch.hips->localPosition().z, 0.5f, 1e-3f);
}

}  // namespace

namespace {

// What the game's emote resetter does: back in locomotion, the emote id is cleared.
int resets = 0, emotesStarted = 0;
// Counts both ends of a stay in the state the content file attaches it to: entering is a reset,
// leaving is the start of an emote. Its name must match the one in that file.
class CustomAnimStateResetterBehaviour : public engine::StateMachineBehaviour {
public:
    void OnStateEnter(Animator& a, const engine::AnimatorStateInfo&, int) override {
        a.SetInteger("Custom-Anim-Id", -1);
        ++resets;
    }
    void OnStateExit(Animator&, const engine::AnimatorStateInfo&, int) override { ++emotesStarted; }
};
ENGINE_STATE_BEHAVIOUR(CustomAnimStateResetterBehaviour)

TEST_F(AnimatorTest, TheCharacterControllerInContentPlaysAnEmoteAndComesBack) {
    resets = emotesStarted = 0;
    auto controller = engine::Resources::Load<engine::AnimatorController>("Characters/MainCharacter");
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->isPlaceholder);
    Character ch = MakeCharacter(controller);
    for (const char* name : {"Dance0", "Dance1", "Dance2", "Dance3"})
        ch.anim->AddClip(Move(name, {}, {0, 0, 0}, 2.0f));
    engine::LogCapture logs;
    ch.anim->Update(0.1f);
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(ch.anim->GetInteger("Custom-Anim-Id"), -1);
    // The first Update() counts as entering the default state, so the resetter has already run
    // once before an emote is played.
    EXPECT_EQ(resets, 1);
    ch.anim->SetInteger(Animator::StringToHash("Custom-Anim-Id"), 2);
    ch.anim->Update(0.1f);
    // After one step the dance is still the next state, so this transition is a fade. The three
    // further steps below let it finish.
    EXPECT_EQ(ch.anim->GetNextAnimatorStateInfo(0).name, "Dance2");
    for (int i = 0; i < 3; ++i) ch.anim->Update(0.1f);
    EXPECT_EQ(ch.anim->GetCurrentAnimatorStateInfo(0).name, "Dance2");
    EXPECT_EQ(emotesStarted, 1);
    // 2.5 s covers the rest of the 2 s dance and the fade back to Locomotion.
    for (int i = 0; i < 25; ++i) ch.anim->Update(0.1f);  // the two-second dance ends
    EXPECT_EQ(ch.anim->GetCurrentAnimatorStateInfo(0).name, "Locomotion");
    // The test last wrote 2, so -1 here comes from the behaviour's second entry.
    EXPECT_EQ(ch.anim->GetInteger("Custom-Anim-Id"), -1);
    EXPECT_EQ(resets, 2);
}

}  // namespace

namespace {

TEST_F(AnimatorTest, TracksSampleByTheirInterpolation) {
    using engine::AnimationTrack;
    using engine::TrackInterpolation;
    AnimationTrack step, linear, cubic;
    step.interpolation = TrackInterpolation::Step;
    // The keys are at 1 s and 3 s, so 2 s is half way, and 0 s and 9 s lie outside and must give
    // the nearest key's value.
    step.times = linear.times = cubic.times = {1.0f, 3.0f};
    step.values = linear.values = {Vector4(0, 0, 0, 0), Vector4(2, 4, 0, 0)};
    cubic.interpolation = TrackInterpolation::CubicSpline;
    // in-tangent, value, out-tangent a key; flat tangents ease in and out.
    cubic.values = {Vector4(), Vector4(0, 0, 0, 0), Vector4(), Vector4(), Vector4(2, 0, 0, 0), Vector4()};
    struct Case {
        const AnimationTrack* track;
        float time;
        float x;
    };
    // The step track holds its first key until exactly 3 s. For the cubic track 1.5 s is u = 0.25;
    // with flat tangents the share is 3u² - 2u³ = 0.15625, and times 2 that is 0.3125, where a
    // linear track would give 0.5.
    const Case cases[] = {
        {&linear, 0.0f, 0.0f}, {&linear, 1.0f, 0.0f}, {&linear, 2.0f, 1.0f}, {&linear, 3.0f, 2.0f},
        {&linear, 9.0f, 2.0f},  // held past the ends
        {&step, 2.99f, 0.0f},  {&step, 3.0f, 2.0f},    {&cubic, 2.0f, 1.0f}, {&cubic, 1.5f, 0.3125f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.track->Sample(c.time).x, c.x, 1e-5f) << c.time;

    // Rotations take the shorter way, whatever sign the keys were written with.
    AnimationTrack rot;
    rot.property = TrackProperty::Rotation;
    rot.times = {0.0f, 1.0f};
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 80, 0);
    // A quaternion and its negative are the same rotation, but mixing their components directly
    // would go the long way round. Half way from 10 to 80 degrees must still be 45.
    rot.values = {engine::ToVector4(a), -engine::ToVector4(b)};
    EXPECT_NEAR(Quaternion::Angle(rot.SampleRotation(0.5f), Quaternion::Euler(0, 45, 0)), 0.0f, 0.05f);
}

TEST_F(AnimatorTest, RootMotionTurnsTheCharacterByTheClipsTurn) {
    Character ch = MakeCharacter(
        Controller(R"({"rootBone": "Hips", "layers": [{"states": [{"name": "Turn", "clip": "Turn"}]}]})"));
    // The clip turns 90 degrees in one second. Two steps of 0.25 s turn the character by 45 while
    // the bone keeps its identity rotation, and deltaRotation() holds just the last step, 22.5.
    auto turn = std::make_shared<AnimationClip>();
    turn->name = "Turn";
    turn->AddTrack("Hips", TrackProperty::Rotation, {0.0f, 1.0f},
                   {engine::ToVector4(Quaternion::identity()), engine::ToVector4(Quaternion::Euler(0, 90, 0))});
    ch.anim->AddClip(turn);
    ch.anim->applyRootMotion = true;
    ch.anim->Update(0.25f);
    ch.anim->Update(0.25f);
    EXPECT_NEAR(Quaternion::Angle(ch.go->transform()->rotation(), Quaternion::Euler(0, 45, 0)), 0.0f, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(ch.hips->localRotation(), Quaternion::identity()), 0.0f, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(ch.anim->deltaRotation(), Quaternion::Euler(0, 22.5f, 0)), 0.0f, 0.05f);
}

TEST_F(AnimatorTest, ControllerFieldsInObjectFilesLoadOrGiveThePlaceholder) {
    auto dir = std::filesystem::temp_directory_path() / ("anim-fields-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Characters");
    // The content root is about to move to this folder, so the real controller is copied in for
    // the good prefab's path to resolve.
    std::filesystem::copy_file(std::filesystem::path(CARGAME_CONTENT_DIR) / "Characters/MainCharacter.controller.json",
                               dir / "Characters/MainCharacter.controller.json");
    std::ofstream(dir / "Good.prefab.json") << R"({"root": {"name": "Hero", "components": [{"type": "Animator",
        "runtimeAnimatorController": "Characters/MainCharacter", "applyRootMotion": true}]}})";
    std::ofstream(dir / "Bad.prefab.json")
        << R"({"root": {"name": "Hero", "components": [{"type": "Animator", "runtimeAnimatorController": "Nope"}]}})";
    engine::Resources::SetContentRoot(dir);
    engine::LogCapture logs;
    engine::GameObject* good = engine::Resources::LoadPrefab("Good");
    ASSERT_NE(good, nullptr);
    auto* a = good->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->runtimeAnimatorController, nullptr);
    EXPECT_FALSE(a->runtimeAnimatorController->isPlaceholder);
    EXPECT_TRUE(a->applyRootMotion);
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
    engine::GameObject* bad = engine::Resources::LoadPrefab("Bad");
    ASSERT_NE(bad, nullptr);
    // A reference that can't be loaded leaves a placeholder in the field, not null, so the prefab
    // still loads and code using the animator needs no extra check for this case.
    ASSERT_NE(bad->GetComponent<Animator>()->runtimeAnimatorController, nullptr);
    EXPECT_TRUE(bad->GetComponent<Animator>()->runtimeAnimatorController->isPlaceholder);
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "\"Nope\""), 1);
    engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    std::filesystem::remove_all(dir);
}

}  // namespace

/*
 * Checks a stack of back actions reached through static calls: a press runs the newest entry, an
 * empty stack falls to the action given to Init, and a gate can refuse presses. Scene loads and
 * the Escape key act on the same stack. Most test actions append a letter to one string, so its
 * contents show both which actions ran and in what order.
 */
#include <stdexcept>
#include <string>

#include "Common2Test.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "game/Common/Util/BackManager/BackManager.h"

using XQ::BackManager;

class BackManagerTest : public Common2Test {
protected:
    std::string ran;
};

TEST_F(BackManagerTest, StackOrderThenFallback) {
    BackManager::Init([this] { ran += "F"; }, true, true);
    BackManager::RegisterBack([this] { ran += "A"; });
    BackManager::RegisterBack([this] { ran += "B"; });
    EXPECT_TRUE(BackManager::PerformBack());
    EXPECT_TRUE(BackManager::PerformBack());
    EXPECT_TRUE(BackManager::PerformBack());
    // B was registered last and runs first, then A; the third press finds the stack empty and
    // takes the fallback F.
    EXPECT_EQ(ran, "BAF");
    // An empty entry is consumed and runs nothing.
    BackManager::RegisterBack(nullptr);
    // True means that the press was taken, not that any code ran. The fallback stays quiet as
    // well, so the string is unchanged.
    EXPECT_TRUE(BackManager::PerformBack());
    EXPECT_EQ(BackManager::Count(), 0);
    EXPECT_EQ(ran, "BAF");
    // An action may register another while it runs: it was popped before running.
    BackManager::RegisterBack([this] {
        ran += "C";
        BackManager::RegisterBack([this] { ran += "D"; });
    });
    // The first press appends C and leaves D on the stack, so the second press runs D instead of
    // the fallback.
    BackManager::PerformBack();
    BackManager::PerformBack();
    EXPECT_EQ(ran, "BAFCD");
    BackManager::RemoveBack();  // empty: nothing happens
    BackManager::RegisterBack([this] { ran += "X"; });
    BackManager::RemoveBack();
    // X left the stack without running, so this press reaches the fallback and appends F.
    BackManager::PerformBack();
    EXPECT_EQ(ran, "BAFCDF");
}

TEST_F(BackManagerTest, EmptyStackFallbackRules) {
    BackManager::Init(nullptr, true, true);
    EXPECT_TRUE(BackManager::PerformBack());  // no fallback set, still taken
    BackManager::Init([this] { ran += "F"; }, false, true);
    // With false as the second argument, an empty stack refuses the press and the fallback that
    // was given does not run.
    EXPECT_FALSE(BackManager::PerformBack());
    EXPECT_EQ(ran, "");
}

TEST_F(BackManagerTest, GateRefusesAndKeepsTheStack) {
    BackManager::RegisterBack([this] { ran += "A"; });
    BackManager::SetCanBack(false, nullptr);
    EXPECT_FALSE(BackManager::PerformBack());
    EXPECT_EQ(BackManager::Count(), 1);
    BackManager::SetCanBack(false, [this] { ran += "r"; });
    // Every refused press runs the callback, while A waits on the stack until the gate opens.
    BackManager::PerformBack();
    BackManager::PerformBack();
    EXPECT_EQ(ran, "rr");
    BackManager::SetCanBack(true, nullptr);  // opens the gate and drops the refused-press callback
    EXPECT_TRUE(BackManager::CanBack());
    BackManager::PerformBack();
    EXPECT_EQ(ran, "rrA");
    BackManager::SetCanBack(false, nullptr);
    // Were the earlier callback still held, this press would append another r.
    BackManager::PerformBack();
    EXPECT_EQ(ran, "rrA");
}

TEST_F(BackManagerTest, SingleSceneLoadsClearTheStack) {
    engine::SceneManager::RegisterSceneBuilder("BackA", [](engine::Scene) {});
    engine::SceneManager::RegisterSceneBuilder("BackB", [](engine::Scene) {});
    BackManager::Init(nullptr, true, true);
    BackManager::Init(nullptr, true, true);  // a second set-up adds no second handler
    BackManager::RegisterBack([this] { ran += "A"; });
    engine::SceneManager::LoadScene("BackA", engine::LoadSceneMode::Additive);
    engine::PlayerLoop::Step(2);
    EXPECT_EQ(BackManager::Count(), 1);
    engine::SceneManager::LoadScene("BackB", engine::LoadSceneMode::Single);
    engine::PlayerLoop::Step(2);
    EXPECT_EQ(BackManager::Count(), 0);
    EXPECT_TRUE(BackManager::HasInstance());  // the manager survived the load
}

TEST_F(BackManagerTest, EscapeKeyPressesBackOncePerFrameAndSurvivesAThrowingAction) {
    BackManager::Init([this] { ran += "F"; }, true, true);
    BackManager::RegisterBack([this] { ran += "A"; });
    // Registered last, so the first key press meets the throwing action and A is left for the
    // second.
    BackManager::RegisterBack([]() { throw std::runtime_error("boom"); });
    engine::LogCapture log;
    engine::Input::FeedKey(engine::KeyCode::Escape, true);
    engine::PlayerLoop::Step(1);
    engine::PlayerLoop::Step(3);  // held, not pressed again
    EXPECT_EQ(log.CountContaining("boom"), 1);
    // The throwing entry is gone and A remains; a held key that repeated would have run A too.
    EXPECT_EQ(BackManager::Count(), 1);
    // The release needs its own frame so that the next key-down counts as a new press.
    engine::Input::FeedKey(engine::KeyCode::Escape, false);
    engine::PlayerLoop::Step(1);
    engine::Input::FeedKey(engine::KeyCode::Escape, true);
    engine::PlayerLoop::Step(1);
    EXPECT_EQ(ran, "A");
}

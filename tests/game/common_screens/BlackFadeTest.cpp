// The black overlay: creation, the state table, interrupted fades and the scene-load fade.
#include "ScreensTest.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "game/Common/UI/BlackFade.h"

using XQ::Common::BlackFade;

namespace {

// Each helper goes through Instance() again, so calling one before any fade also creates the
// overlay.
class BlackFadeTest : public ScreensTest {
protected:
    static engine::Image* Img() { return BlackFade::Instance()->image.get(); }
    static bool Black() { return BlackFade::Instance()->isBlackOn; }
    static bool Busy() { return BlackFade::Instance()->isTweening; }
};

TEST_F(BlackFadeTest, MadeOnceOnFirstUseAboveEveryCanvasAndASecondOneRemovesItself) {
    BlackFade* f = BlackFade::Instance();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->gameObject()->name(), "[Black-Fade]");
    auto* canvas = f->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder, 9999);
    EXPECT_EQ(canvas->renderMode, engine::RenderMode::ScreenSpaceOverlay);
    ASSERT_NE(Img(), nullptr);
    EXPECT_EQ(Img()->gameObject()->name(), "Black-Image");
    EXPECT_FALSE(Img()->enabled());
    EXPECT_EQ(BlackFade::Instance(), f);

    engine::Ref<engine::GameObject> second = Spawn("UI/BlackFade");
    ASSERT_TRUE(second);
    // The extra copy is still there right after Spawn and goes away during a frame step, so the
    // check needs this frame. The reference then reads false by itself.
    Frames(1);
    EXPECT_FALSE(second) << "a second overlay removes itself";
    EXPECT_EQ(engine::FindObjectsOfType<BlackFade>().size(), 1u);
}

TEST_F(BlackFadeTest, FadesCompleteAfterTheirDurationAndRequestsThatDoNotFitCompleteAtOnce) {
    int in = 0, out = 0;
    // A request that does not fit the current state runs its callback before the call returns, so
    // a caller that waits for the completion is not left hanging. The 0.3 s is not waited for.
    BlackFade::FadeOut([&] { ++out; }, 0.3f);
    EXPECT_EQ(out, 1) << "clear already";
    BlackFade::FadeIn([&] { ++in; }, 0.3f);
    EXPECT_EQ(in, 0);
    Frames(1);
    EXPECT_TRUE(Busy());
    // The refused fade-out completes at once but leaves the running fade-in alone, which still
    // ends at full black after its own 0.3 s.
    BlackFade::FadeOut([&] { ++out; }, 0.3f);
    EXPECT_EQ(out, 2) << "busy";
    Seconds(0.35f);
    EXPECT_EQ(in, 1);
    EXPECT_TRUE(Black());
    EXPECT_NEAR(Img()->color.a, 1.0f, 1e-4f);
    BlackFade::FadeIn([&] { ++in; }, 0.3f);
    EXPECT_EQ(in, 2) << "black already";
    BlackFade::FadeOut([&] { ++out; }, 0.3f);
    Seconds(0.4f);
    EXPECT_EQ(out, 3);
    EXPECT_FALSE(Black());
    EXPECT_FALSE(Img()->enabled());
}

TEST_F(BlackFadeTest, AFadeCutShortByAnImmediateChangeStillRunsItsCompletion) {
    int in = 0;
    BlackFade::FadeIn([&] { ++in; }, 0.5f);
    Seconds(0.2f);
    // This comes 0.2 s into a 0.5 s fade: the alpha jumps to exactly 1 and the pending completion
    // runs inside the call. The extra second then passes the fade's planned end to show that the
    // completion does not run again.
    BlackFade::ShowImmediate();
    EXPECT_TRUE(Black());
    EXPECT_FALSE(Busy());
    EXPECT_EQ(in, 1);
    EXPECT_EQ(Img()->color.a, 1.0f);
    Seconds(1.0f);
    EXPECT_EQ(in, 1);

    int out = 0;
    BlackFade::FadeOut([&] { ++out; }, 0.5f);
    // No frame has run since FadeOut, so the pending fade is dropped before its first step, yet
    // its completion must still be counted once.
    BlackFade::HideImmediate();  // before the fade even started
    Seconds(0.1f);
    EXPECT_EQ(out, 1);
    EXPECT_FALSE(Black());
    EXPECT_FALSE(Img()->enabled());

    BlackFade::FadeIn([&] { ++in; }, 0.5f);
    Seconds(0.2f);
    BlackFade::HideImmediate();  // nothing during a fade-in
    // 0.2 s plus 0.4 s passes the 0.5 s fade, so the screen ends black as if HideImmediate had not
    // been called.
    Seconds(0.4f);
    EXPECT_EQ(in, 2);
    EXPECT_TRUE(Black());
}

TEST_F(BlackFadeTest, QuickFadeRunsTheActionOnBlackAndFadesBack) {
    int action = 0;
    BlackFade::QuickFadeInAndOut([&] {
        ++action;
        EXPECT_TRUE(Black());
    });
    Seconds(0.35f);
    EXPECT_EQ(action, 1);
    Seconds(0.5f);
    EXPECT_FALSE(Black());
    EXPECT_FALSE(Img()->enabled());
}

TEST_F(BlackFadeTest, TheNextSceneLoadFadesABlackScreenOutOnlyWhenAsked) {
    engine::SceneManager::RegisterSceneBuilder("FadeA", [](engine::Scene) {});
    BlackFade::Instance();
    BlackFade::FadeOutOnSceneLoad = true;
    engine::SceneManager::LoadScene("FadeA");
    Frames(2);
    EXPECT_TRUE(BlackFade::FadeOutOnSceneLoad) << "clear: the flag stays";

    BlackFade::ShowImmediate();
    engine::SceneManager::LoadScene("FadeA");
    // The load used up the flag because the screen was black. The fade is still running after
    // these two frames and is over within the next 0.6 s.
    Frames(2);
    EXPECT_FALSE(BlackFade::FadeOutOnSceneLoad);
    EXPECT_TRUE(Busy());
    Seconds(0.6f);
    EXPECT_FALSE(Black());
    ASSERT_NE(BlackFade::Instance(), nullptr) << "the overlay survives scene loads";
}

}  // namespace

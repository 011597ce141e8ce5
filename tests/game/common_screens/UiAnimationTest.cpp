// Show/hide animations: popup timings and the back gate, groups, scale and fade kinds.
#include "ScreensTest.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/Common/UI/Animation/UIAnimGroup.h"
#include "game/Common/UI/Animation/UIFadeAnim.h"
#include "game/Common/UI/Animation/UIPopUpAnimation.h"
#include "game/Common/UI/Animation/UIScaleAnim.h"

using namespace XQ::Common::UI::Animation;
using XQ::BackManager;

namespace {

// A popup made in code: root > Screen (Dim image, Panel with canvas group and scale kind).
struct Popup {
    // The animation sits on the root and not on the screen it hides, so it stays active while the
    // screen is off.
    UIPopUpAnimation* anim = nullptr;
    engine::GameObject* screen = nullptr;
    UIScaleAnim* panel = nullptr;
    int shown = 0, hidden = 0;

    // Builds the smallest tree the popup needs. The root is switched off around adding the
    // animation so that its creation step runs with the references in place.
    Popup() {
        engine::GameObject* root = engine::GameObject::Create("Popup");
        root->AddComponent<engine::RectTransform>();
        screen = engine::GameObject::Create("Screen");
        screen->AddComponent<engine::RectTransform>()->SetParent(root->transform(), false);
        engine::GameObject* dim = engine::GameObject::Create("Dim");
        dim->AddComponent<engine::RectTransform>()->SetParent(screen->transform(), false);
        auto* dimImage = dim->AddComponent<engine::Image>();
        engine::GameObject* p = engine::GameObject::Create("Panel");
        p->AddComponent<engine::RectTransform>()->SetParent(screen->transform(), false);
        p->AddComponent<engine::CanvasGroup>();
        panel = p->AddComponent<UIScaleAnim>();
        // Fields first, then the creation step, as a scene file would have it.
        root->SetActive(false);
        anim = root->AddComponent<UIPopUpAnimation>();
        anim->ScreenRoot = screen;
        anim->DimImage = dimImage;
        anim->PopupRoot = panel;
        root->SetActive(true);
        // Both callbacks hold this object's address, so a Popup must stay where it was made and
        // must not be copied. They are set after activation, so hiding the screen at creation is
        // not counted.
        anim->OnShow = [this] { ++shown; };
        anim->OnHide = [this] { ++hidden; };
    }
};

class UiAnimationTest : public ScreensTest {};

// Follows one popup through In and Out. The gate is shut during both animations and open between
// them, and each completion callback runs once.
TEST_F(UiAnimationTest, PopupClosedByTheBackKeyRefusesPressesWhileItAnimates) {
    Popup p;
    EXPECT_FALSE(p.screen->activeSelf());  // hidden after creation
    p.anim->Show(true);
    EXPECT_TRUE(p.screen->activeSelf());
    EXPECT_EQ(BackManager::Count(), 1);
    Seconds(0.25f);
    EXPECT_FALSE(BackManager::PerformBack()) << "a press during the 0.5 s of In is refused";
    // The total is now 0.55 s, just past the 0.5 s of In.
    Seconds(0.3f);
    EXPECT_EQ(p.shown, 1);
    EXPECT_TRUE(BackManager::CanBack());
    // The dim image's target is 0.99, not full opacity, so a check against 1 would fail at this
    // tolerance.
    EXPECT_NEAR(p.anim->DimImage->color.a, 0.99f, 1e-3f);
    EXPECT_NEAR(p.panel->transform()->localScale().x, 1.0f, 1e-3f);

    PressBack();  // pops Hide
    EXPECT_EQ(BackManager::Count(), 0);
    EXPECT_FALSE(BackManager::CanBack()) << "Out closes the gate";
    // The press above emptied the stack. An entry is put back so that the refusal below must come
    // from the shut gate and not from having nothing to pop.
    BackManager::RegisterBack(nullptr);
    EXPECT_FALSE(BackManager::PerformBack()) << "a second press during Out is refused";
    Seconds(0.45f);
    EXPECT_FALSE(p.screen->activeSelf());
    EXPECT_EQ(p.hidden, 1);
    EXPECT_EQ(p.shown, 1);
    EXPECT_TRUE(BackManager::CanBack());
}

// The gate is shared by the whole program, so an animation that ends without completing must still
// open it. Two such ends are tried: killing the tweens and destroying the object.
TEST_F(UiAnimationTest, AKilledOrDestroyedAnimationDoesNotLeaveTheBackButtonShut) {
    Popup p;
    p.anim->Show(false);
    Seconds(0.1f);
    ASSERT_FALSE(BackManager::CanBack());
    engine::Tweens::KillAll();
    EXPECT_TRUE(BackManager::CanBack());
    EXPECT_EQ(p.shown, 0) << "a killed sequence runs no completion";

    Popup q;
    // This popup is already hidden after creation, but Hide still plays and shuts the gate, which
    // is all this part needs.
    q.anim->Hide();
    Seconds(0.1f);
    ASSERT_FALSE(BackManager::CanBack());
    // Destroy takes effect later, not on the spot, hence the frames before the check.
    engine::Object::Destroy(q.anim->gameObject());
    Frames(2);
    EXPECT_TRUE(BackManager::CanBack()) << "the popup went with its scene mid-animation";
}

TEST_F(UiAnimationTest, ShowThenHideMidWayEndsHiddenWithoutOnShow) {
    Popup p;
    p.anim->Show(false);
    Seconds(0.1f);
    p.anim->Hide();
    // Longer than the whole of In, so if Hide had left the first sequence running, its OnShow
    // would have been counted by now.
    Seconds(1.0f);
    EXPECT_FALSE(p.screen->activeSelf());
    EXPECT_EQ(p.shown, 0);
    EXPECT_EQ(p.hidden, 1);
    EXPECT_TRUE(BackManager::CanBack());
}

// While one sequence runs, further requests are dropped, not queued: two calls of In give one
// completion.
TEST_F(UiAnimationTest, GroupIgnoresRequestsWhilePlayingAndPlaysAgainAfter) {
    engine::GameObject* go = engine::GameObject::Create("Group");
    go->AddComponent<engine::RectTransform>();
    auto* fade = go->AddComponent<UIFadeAnim>();
    fade->TargetGroup = go->AddComponent<engine::CanvasGroup>();
    fade->InDuration = 0.3f;
    auto* group = go->AddComponent<UIAnimGroup>();
    group->UIAnimations = {fade};
    int inDone = 0;
    group->OnInComplete.AddListener([&] { ++inDone; });

    auto first = group->In();
    EXPECT_GT(first->itemCount(), 0);
    EXPECT_TRUE(group->IsPlaying());
    EXPECT_FALSE(BackManager::CanBack());
    auto second = group->In();
    // A refused request returns an empty sequence instead of null, so callers can use the result
    // without a check.
    EXPECT_EQ(second->itemCount(), 0);
    // The automatic start is a setting for all tweens. It must be found on again after both the
    // accepted and the refused call, or unrelated tweens made later would not start.
    EXPECT_TRUE(engine::Tweens::defaultAutoPlay()) << "the automatic start is back as it was";
    // Past the fade's 0.3 s, so the group must have finished and accept the next request.
    Seconds(0.4f);
    EXPECT_EQ(inDone, 1);
    EXPECT_FALSE(group->IsPlaying());
    EXPECT_TRUE(BackManager::CanBack());
    EXPECT_GT(group->Out()->itemCount(), 0);
    EXPECT_TRUE(group->IsPlaying());
}

TEST_F(UiAnimationTest, ScaleKindTimingsAndAFadeWithoutTargetsCompletesAtOnce) {
    engine::GameObject* go = engine::GameObject::Create("Scaled");
    go->AddComponent<engine::RectTransform>();
    auto* group = go->AddComponent<engine::CanvasGroup>();
    auto* scale = go->AddComponent<UIScaleAnim>();
    // Adding the component already makes the object invisible and flat, before any call to In, so
    // nothing shows before the animation starts.
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(go->transform()->localScale().x, 0.0f);
    scale->InDelay = 0.2f;
    auto seq = scale->In();
    // The delay is part of the length: 0.2 s of waiting and 0.35 s of animation make 0.55 s.
    EXPECT_NEAR(seq->Duration(), 0.55f, 1e-4f);
    int shown = 0;
    // Assigned after In has returned and still called, so the callback is looked up at completion.
    // The checks at 0.5 s and 0.6 s lie on either side of the end.
    scale->OnShow = [&] { ++shown; };
    Seconds(0.5f);
    EXPECT_EQ(shown, 0);
    Seconds(0.1f);
    EXPECT_EQ(shown, 1);
    EXPECT_NEAR(group->alpha, 1.0f, 1e-4f);

    auto* fade = engine::GameObject::Create("Bare")->AddComponent<UIFadeAnim>();
    int faded = 0;
    // Here the callback is set before In, since with nothing to fade the sequence may be over at
    // once.
    fade->OnShow = [&] { ++faded; };
    fade->In();
    Frames(1);
    EXPECT_EQ(faded, 1);
}

}  // namespace

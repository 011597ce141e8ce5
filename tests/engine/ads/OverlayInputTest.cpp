// A press on an advert belongs to the advert: the game's buttons beneath never see it.
#include "AdsTestUtil.h"
#include "engine/ads/AdOverlay.h"
#include "engine/ads/InterstitialAd.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

using namespace engine;
using namespace engine::ads;

TEST_F(AdsTest, APressOnAShownAdvertDoesNotReachTheGameUiBeneath) {
    // Fixes the screen so that (400, 300) is its exact centre, well inside the full-screen button.
    Screen::SetSize(800, 600);
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    GameObject* buttonObject = GameObject::Create("Play");
    auto* rect = buttonObject->AddComponent<RectTransform>();
    rect->SetParent(canvas->transform(), false);
    rect->Set({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});  // the whole screen
    buttonObject->AddComponent<Image>();
    int clicks = 0;
    buttonObject->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    UiSystem::UpdateLayout();

    // Press and release are fed in separate steps, so the event system sees the button go down in
    // one frame and up in the next, which makes a click.
    auto click = [](Vector2 at) {
        Input::FeedMousePosition(at);
        Input::FeedMouseButton(0, true);
        PlayerLoop::Step(1, 0.05f);
        Input::FeedMouseButton(0, false);
        PlayerLoop::Step(1, 0.05f);
    };
    // This first click proves that the button can be reached. Without it, an unchanged count under
    // the advert could just mean a broken canvas setup.
    click({400, 300});
    ASSERT_EQ(clicks, 1);

    std::shared_ptr<InterstitialAd> ad;
    InterstitialAd::Load("unit-1", {}, [&](std::shared_ptr<InterstitialAd> a, std::optional<LoadAdError>) { ad = a; });
    Seconds(0.6f);
    ASSERT_TRUE(ad);
    ad->Show();
    Seconds(0.2f);
    ASSERT_TRUE(AdOverlay::fullScreenShowing());
    // The same point is clicked again with the advert up, and the count must stay at the 1 from
    // before.
    click({400, 300});
    EXPECT_EQ(clicks, 1);
}

#include "AdsWorld.h"
#include "engine/render/Screen.h"
#include "game/Game-Files/Scripts/Ads/AdmobBannerAdPositionExtensions.h"
#include "game/Game-Files/Scripts/Ads/BannerViewController.h"
#include "game/Game-Files/Scripts/Ads/BannerViewControllerCustom.h"

using Ext = AdmobBannerAdPositionExtensions;

TEST_F(AdsWorld, DipToPixelsRoundsHalvesToEven) {
    struct Case {
        float dpi;
        int dp, px;
    };
    // A dip is one pixel at 160 dpi, so 240 dpi scales by 1.5: 1 gives 1.5 and rounds to 2, 3
    // gives 4.5 and rounds to 4, 5 gives 7.5 and rounds to 8.
    for (const Case c : {Case{320, 1, 2}, Case{240, 1, 2}, Case{240, 3, 4}, Case{240, 5, 8}, Case{160, 7, 7}}) {
        SCOPED_TRACE(std::to_string(c.dpi) + " " + std::to_string(c.dp));
        engine::Screen::SetDpi(c.dpi);
        EXPECT_EQ(Ext::DipToPixels(c.dp), c.px);
    }
}

TEST_F(AdsWorld, AnchoredPositionsInsideTheSafeArea) {
    engine::Screen::SetSize(1140, 2220);
    engine::Screen::SetDpi(480);
    struct Case {
        const char* name;
        float left;
        BannerAdPosition anchor;
        int x, y;
    };
    // At 480 dpi a dip is 3 pixels. A 900 by 750 banner in a 1080 by 2220 area leaves 180 and 1470
    // pixels, so bottom centre is 90/3 = 30 and 1470/3 = 490. Top right is 180/3 = 60 even with a
    // left edge of 60, while centre right is (180 + 60)/3 = 80 and 735/3 = 245.
    const Case cases[] = {
        {"bottom centre", 0, BannerAdPosition::BottomCenter, 30, 490},
        {"top right ignores the left edge", 60, BannerAdPosition::TopRight, 60, 0},
        {"centre right adds the left edge", 60, BannerAdPosition::CenterRight, 80, 245},
        {"outside the nine", 60, static_cast<BannerAdPosition>(9), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Screen::set_safeArea(engine::Rect(c.left, 0, 1080, 2220));
        const int w = Ext::DipToPixels(300), h = Ext::DipToPixels(250);
        ASSERT_EQ(w, 900);
        ASSERT_EQ(h, 750);
        const engine::Vector2Int at = Ext::ToAdmobAnchoredPosition(c.anchor, w, h, 0, 0);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
    EXPECT_TRUE(logs.Contains("[AdmobBannerAd]: ToAdmobAnchoredPosition(), calculated pos in dip: (30, 490)"));
}

TEST_F(AdsWorld, ABannerLoadedWhileItsObjectIsInactiveIsHidden) {
    StartAds();
    engine::GameObject* screen = engine::GameObject::Create("MainMenu");
    engine::GameObject* go = engine::GameObject::Create("Banner");
    go->transform()->SetParent(screen->transform());
    auto* banner = go->AddComponent<BannerViewController>();
    banner->AdUnitIdAndroid = "banner-unit";
    Frames(1);  // starts loading
    ASSERT_NE(banner->bannerView(), nullptr);
    screen->SetActive(false);  // the menu moves on before the banner arrives
    // The load takes half a second, so this request comes before the banner has arrived; the
    // inactive parent must still win over it.
    banner->bannerView()->Show();
    Seconds(1.0f);
    EXPECT_TRUE(banner->IsLoaded);
    EXPECT_TRUE(banner->bannerView()->hidden());
    screen->SetActive(true);  // shown again with its screen
    EXPECT_TRUE(banner->bannerView()->onScreen());
}

TEST_F(AdsWorld, BannersLoadOnlyOnceTheSdkHasStarted) {
    engine::GameObject* go = engine::GameObject::Create("PlayBanner");
    auto* custom = go->AddComponent<BannerViewControllerCustom>();
    custom->AdUnitIdAndroid = "custom-unit";
    custom->Position = BannerAdPosition::TopLeft;
    custom->CustomPositionOffset = {10, 20};
    auto* standard = engine::GameObject::Create("MenuBanner")->AddComponent<BannerViewController>();
    standard->AdUnitIdAndroid = "banner-unit";
    standard->Show();  // a screen asking before there is a banner: nothing happens yet
    // Two seconds is well beyond the start-up and load latencies together, so a missing view means
    // that loading waits for the SDK, not that time was too short.
    Seconds(2.0f);
    EXPECT_EQ(custom->bannerView(), nullptr);
    EXPECT_EQ(standard->bannerView(), nullptr);
    EXPECT_FALSE(logs.Contains("Loading banner ad."));
    MakeAds();
    Seconds(2.0f);
    for (BannerViewControllerBase* banner : {static_cast<BannerViewControllerBase*>(custom),
                                             static_cast<BannerViewControllerBase*>(standard)}) {
        ASSERT_NE(banner->bannerView(), nullptr);
        EXPECT_TRUE(banner->IsLoaded);
        EXPECT_TRUE(banner->bannerView()->onScreen());
    }
    EXPECT_EQ(custom->bannerView()->adSize(), engine::ads::AdSize(300, 250));
    EXPECT_EQ(standard->bannerView()->adSize(), engine::ads::AdSize::Banner());
    EXPECT_EQ(standard->ShowRequests, 1);
    // The top left anchor adds nothing, so the logged position is the custom offset alone.
    EXPECT_TRUE(logs.Contains("calculated pos in dip: (10, 20)"));
}

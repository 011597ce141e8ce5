/*
 * Drives banner adverts through loading, showing, hiding, tapping and destruction, and checks both
 * the events raised and what the overlay would draw. Handlers write into a journal, so whole event
 * sequences are compared, order included. The placement test needs no load: it reads the pixel
 * rectangle straight after creation, for a known screen size and density.
 */
#include "AdsTestUtil.h"
#include "engine/ads/AdOverlay.h"
#include "engine/ads/BannerView.h"

using namespace engine::ads;
using engine::Rect;

namespace {
// The handlers keep a reference to the journal, so it must still exist whenever the banner raises
// an event.
void Watch(Journal& j, BannerView& b) {
    b.adLoaded.Add([&j] { j.Add("loaded"); });
    b.adLoadFailed.Add([&j](LoadAdError e) { j.Add("load failed " + std::to_string(e.code)); });
    b.impressionRecorded.Add([&j] { j.Add("impression"); });
    b.paid.Add([&j](AdValue) { j.Add("paid"); });
    b.clicked.Add([&j] { j.Add("clicked"); });
    b.fullScreenContentOpened.Add([&j] { j.Add("opened"); });
    b.fullScreenContentClosed.Add([&j] { j.Add("closed"); });
}
}  // namespace

TEST_F(AdsTest, BannerShownAndHidden) {
    engine::Screen::SetSize(1080, 1920);
    engine::Screen::SetDpi(320.0f);
    auto banner = BannerView::Create("banner-unit", AdSize::Banner(), AdPosition::Bottom);
    Journal j;
    Watch(j, *banner);
    banner->LoadAd({});
    EXPECT_TRUE(AdOverlay::banners().empty());
    // The load takes 0.5 s. The banner then shows by itself, without a call to Show.
    Seconds(0.6f);
    EXPECT_EQ(j.events, (std::vector<std::string>{"loaded", "impression", "paid"}));
    EXPECT_TRUE(j.allOnMainThread);
    ASSERT_EQ(AdOverlay::banners().size(), 1u);
    // y counts up from the bottom of the screen, so a bottom banner starts at 0. Its centre is
    // (220 + 320, 0 + 50), the point tapped below.
    EXPECT_EQ(AdOverlay::banners()[0].rect, Rect(220, 0, 640, 100));
    EXPECT_EQ(AdOverlay::banners()[0].badge, "Test Ad");
    EXPECT_TRUE(banner->responseInfo().has_value());

    banner->Hide();
    EXPECT_TRUE(AdOverlay::banners().empty());
    EXPECT_FALSE(AdOverlay::Tap({540, 50}));  // a hidden banner takes no taps
    banner->Show();
    ASSERT_EQ(AdOverlay::banners().size(), 1u);
    Seconds(0.1f);
    EXPECT_EQ(j.events.size(), 3u);  // one impression per loaded advert

    // One tap yields three events: the click, then the opening and closing of what it leads to.
    EXPECT_TRUE(AdOverlay::Tap({540, 50}));
    Seconds(0.1f);
    EXPECT_EQ(j.events,
              (std::vector<std::string>{"loaded", "impression", "paid", "clicked", "opened", "closed"}));

    banner->Destroy();
    EXPECT_TRUE(AdOverlay::banners().empty());
    // Loading after Destroy does nothing: a second is twice the load latency, yet the count stays
    // at six.
    banner->LoadAd({});
    Seconds(1.0f);
    EXPECT_EQ(j.events.size(), 6u);
}

TEST_F(AdsTest, BannerHiddenBeforeItLoadsStaysHidden) {
    auto banner = BannerView::Create("banner-unit", AdSize::Banner(), AdPosition::Top);
    Journal j;
    Watch(j, *banner);
    banner->Hide();
    banner->LoadAd({});
    Seconds(0.6f);
    // The advert is loaded but unseen, so neither impression nor payment is recorded until Show.
    EXPECT_EQ(j.events, (std::vector<std::string>{"loaded"}));
    EXPECT_TRUE(AdOverlay::banners().empty());
    banner->Show();
    Seconds(0.1f);
    EXPECT_EQ(j.events, (std::vector<std::string>{"loaded", "impression", "paid"}));
}

TEST_F(AdsTest, BannerLoadFailureReachesItsHandler) {
    // Must be set before LoadAd is called here; the failure still arrives through the event after
    // the latency.
    AdsSettings::Edit().banner.forcedErrorCode = AdErrorCode::NoFill;
    auto banner = BannerView::Create("banner-unit", AdSize::Banner(), AdPosition::Top);
    Journal j;
    Watch(j, *banner);
    banner->LoadAd({});
    Seconds(0.6f);
    EXPECT_EQ(j.events, (std::vector<std::string>{"load failed 3"}));
    EXPECT_FALSE(banner->loaded());
}

TEST_F(AdsTest, BannerPlacement) {
    engine::Screen::SetSize(1080, 1920);
    engine::Screen::SetDpi(320.0f);  // 2 px per dp: a 320x50 banner is 640x100 px
    struct Case {
        AdPosition position;
        Rect expected;
    };
    // Centring leaves (1080 - 640) / 2 = 220 px on the left, and right alignment 1080 - 640 = 440.
    // The top row sits at 1920 - 100 = 1820, and the centre at (1920 - 100) / 2 = 910.
    const Case anchors[] = {
        {AdPosition::Top, Rect(220, 1820, 640, 100)},   {AdPosition::Bottom, Rect(220, 0, 640, 100)},
        {AdPosition::TopLeft, Rect(0, 1820, 640, 100)}, {AdPosition::TopRight, Rect(440, 1820, 640, 100)},
        {AdPosition::BottomLeft, Rect(0, 0, 640, 100)}, {AdPosition::BottomRight, Rect(440, 0, 640, 100)},
        {AdPosition::Center, Rect(220, 910, 640, 100)},
    };
    for (const Case& c : anchors) {
        auto b = BannerView::Create("u", AdSize::Banner(), c.position);
        EXPECT_EQ(b->pixelRect(), c.expected) << static_cast<int>(c.position);
    }
    // Anchors keep to the safe area; a custom place counts from the screen's top-left corner.
    engine::Screen::set_safeArea(Rect(0, 60, 1080, 1800));
    // The safe area spans y 60 to 1860, so the top banner starts at 1860 - 100 = 1760 and the
    // bottom one at 60.
    EXPECT_EQ(BannerView::Create("u", AdSize::Banner(), AdPosition::Top)->pixelRect(),
              Rect(220, 1760, 640, 100));
    EXPECT_EQ(BannerView::Create("u", AdSize::Banner(), AdPosition::Bottom)->pixelRect(),
              Rect(220, 60, 640, 100));
    // Offsets are in dp as well: x is 10 * 2 = 20, and y is 1920 - 20 * 2 - 500 = 1380. The safe
    // area, still set here, plays no part.
    EXPECT_EQ(BannerView::Create("u", AdSize(300, 250), 10, 20)->pixelRect(), Rect(20, 1380, 600, 500));
    // Adaptive, full width: 540 dp wide on this screen, with a height that follows the width.
    AdSize adaptive = AdSize::CurrentOrientationAnchoredAdaptive(AdSize::FullWidth);
    EXPECT_EQ(adaptive.widthDp(), 540);
    // In step with 50 dp for a width of 320: 540 * 50 / 320 is about 84. At 1200 dp the same ratio
    // would give 187, but the height stops at 90.
    EXPECT_EQ(adaptive.heightDp(), 84);
    EXPECT_EQ(AdSize::CurrentOrientationAnchoredAdaptive(320).heightDp(), 50);
    EXPECT_EQ(AdSize::CurrentOrientationAnchoredAdaptive(1200).heightDp(), 90);
}

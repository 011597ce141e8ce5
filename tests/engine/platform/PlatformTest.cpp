/*
 * Tests the platform services without a real device: opening links, the clipboard, screen and
 * application settings, and full-screen movies. The fixture resets the engine around each test and
 * puts a recording function in place of the system's link opener, so a test can see which
 * addresses got through and choose whether opening works. The movie tests add a temporary content
 * folder with a dummy movie in it, then advance time by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/Handheld.h"
#include "engine/platform/Links.h"
#include "engine/render/Screen.h"
#include "engine/render/UiBatch.h"

using engine::PlayerLoop;

namespace {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerLoop::ResetAll();
        // Set after the reset, and it captures this, so it must not be called once the fixture is
        // gone. openerWorks is read at each call, so a test can change it later.
        engine::Links::SetOpener([this](const std::string& u) {
            opened.push_back(u);
            return openerWorks;
        });
    }
    void TearDown() override { PlayerLoop::ResetAll(); }
    std::vector<std::string> opened;
    bool openerWorks = true;
};

TEST_F(PlatformTest, OnlyWebAndStoreLinksAreOpened) {
    engine::LogCapture logs;
    EXPECT_TRUE(engine::Links::OpenURL("https://example.org/a?b=c"));
    // The scheme is matched without regard to case.
    EXPECT_TRUE(engine::Links::OpenURL("HTTP://example.org"));
    EXPECT_TRUE(engine::Links::OpenURL("market://details?id=com.x.y"));
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
    // Other schemes, a missing //, spaces, line breaks and an empty string are each turned down
    // before the opener is called.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "intent://x", "https:x",
                             "https://a b",        "https://a\nrm -rf /", "; rm -rf ~", "",
                             "mailto:a@b.c"};
    for (const char* u : refused) {
        // Cleared each time round, so the count of one belongs to this address alone.
        logs.Clear();
        EXPECT_FALSE(engine::Links::OpenURL(u)) << u;
        EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "refused"), 1) << u;
    }
    EXPECT_EQ(opened.size(), 3u);  // none of them reached the opener
    // An otherwise valid address of 3020 characters is refused for its length.
    EXPECT_FALSE(engine::Links::OpenURL("https://example.org/" + std::string(3000, 'a')));
}

TEST_F(PlatformTest, OpenerFailureIsReportedAndStoreFallsBackToTheWebPage) {
    engine::LogCapture logs;
    openerWorks = false;
    EXPECT_FALSE(engine::Links::OpenURL("https://example.org"));
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "could not open"), 1);

    engine::Links::set_storeWebAddress("https://store.example/details?id=");
    // Drops the address recorded by the failed attempt above, so the list holds only what
    // OpenStorePage tries.
    opened.clear();
    engine::Links::SetOpener([&](const std::string& u) {
        opened.push_back(u);
        // rfind with start 0 can match only at the beginning, so this is a starts-with test.
        return u.rfind("https:", 0) == 0;  // the native link fails here
    });
    EXPECT_TRUE(engine::Links::OpenStorePage("com.xq.game"));
    // Comparing whole vectors checks the order too: the market link first, the web page only after
    // it failed.
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=com.xq.game",
                                                "https://store.example/details?id=com.xq.game"}));
}

TEST_F(PlatformTest, ClipboardKeepsTextHeadless) {
    EXPECT_EQ(engine::Clipboard::text(), "");
    engine::Clipboard::set_text("Room-42");
    EXPECT_EQ(engine::Clipboard::text(), "Room-42");
    PlayerLoop::ResetAll();
    // A reset also empties the clipboard, so text does not leak from one test into the next.
    EXPECT_EQ(engine::Clipboard::text(), "");
}

TEST_F(PlatformTest, ScreenAwakeSafeAreaDensityAndIdentity) {
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::SystemSetting);
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
    EXPECT_TRUE(engine::Screen::keepingAwake());
    // 1280 by 720 is the size without a device, and the safe area covers it until one is set.
    EXPECT_EQ(engine::Screen::safeArea(), engine::Rect(0, 0, 1280, 720));
    engine::Screen::set_safeArea(engine::Rect(40, 0, 1200, 720));
    EXPECT_EQ(engine::Screen::safeArea().x, 40.0f);
    engine::Screen::SetDpi(320);
    // Density is relative to 160 dpi: 320 / 160 = 2.
    EXPECT_FLOAT_EQ(engine::Screen::density(), 2.0f);
    engine::Application::set_version("1.2.3");
    engine::Application::set_identifier("com.xq.game");
    EXPECT_EQ(engine::Application::version(), "1.2.3");
    EXPECT_EQ(engine::Application::identifier(), "com.xq.game");
    PlayerLoop::ResetAll();
    EXPECT_FALSE(engine::Screen::keepingAwake());
    EXPECT_FLOAT_EQ(engine::Screen::density(), 1.0f);
}

class MovieTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("movie-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Intro.mp4") << "not really a movie";
        // The length comes from this JSON file beside the movie, which is why the movie itself can
        // be plain text.
        std::ofstream(dir / "Intro.mp4.json") << R"({"length": 0.5})";
        engine::Resources::SetContentRoot(dir);
    }
    void TearDown() override {
        PlatformTest::TearDown();
        // The content root is pointed back at the real folder before the temporary one is deleted.
        engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(MovieTest, CoversTheScreenForItsLengthThenEnds) {
    auto p = engine::Handheld::PlayFullScreenMovie("Intro.mp4", engine::Color::black(),
                                                   engine::FullScreenMovieControlMode::Hidden);
    // Playing starts with the call itself, before a step has run.
    EXPECT_TRUE(p->playing());
    EXPECT_FLOAT_EQ(p->length(), 0.5f);
    PlayerLoop::Step(1, 0.1f);
    EXPECT_TRUE(engine::Handheld::isPlayingMovie());
    EXPECT_EQ(engine::UiBatch::lastFrameCommandCount(), 1);  // the full-screen colour
    engine::Input::FeedKey(engine::KeyCode::Space, true);    // hidden controls: input does not end it
    PlayerLoop::Step(2, 0.1f);
    EXPECT_TRUE(p->playing());
    // The steps add up to 0.3 s before this line, short of the 0.5 s length, and to 0.6 s after
    // it. The movie ran out by itself, so skipped stays false.
    PlayerLoop::Step(3, 0.1f);
    EXPECT_FALSE(p->playing());
    EXPECT_FALSE(p->skipped());
    EXPECT_FALSE(engine::Handheld::isPlayingMovie());
}

TEST_F(MovieTest, CancelOnInputSkipsAndMissingMovieEndsAtOnce) {
    auto p = engine::Handheld::PlayFullScreenMovie("Intro.mp4", engine::Color::black(),
                                                   engine::FullScreenMovieControlMode::CancelOnInput);
    PlayerLoop::Step(1, 0.1f);
    engine::Input::FeedTouchDown(0, {10, 10});
    // Only 0.2 s of 0.5 have passed by now, so it is the touch that ends the movie.
    PlayerLoop::Step(1, 0.1f);
    EXPECT_FALSE(p->playing());
    EXPECT_TRUE(p->skipped());

    engine::LogCapture logs;
    auto missing = engine::Handheld::PlayFullScreenMovie("Nope.mp4");
    // A missing movie still returns an object to ask, one that is already over, with a warning and
    // no error.
    EXPECT_FALSE(missing->playing());
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning), 1);
}

}  // namespace

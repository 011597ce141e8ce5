// The splash movie and the store and social links.
#include <fstream>

#include "ScreensTest.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "game/Common/UI/SocialLinks.h"
#include "game/Common/UI/SplashVideoPlayer.h"
#include "game/Common/Util/OpenStoreHelper.h"

using XQ::SplashVideoPlayer;

namespace {

// A scratch content folder holding a 2 s movie.
class SplashTest : public ScreensTest {
protected:
    // The old content root is kept for the tear-down, and the process id in the folder's name
    // keeps test processes running side by side out of each other's files.
    void SetUp() override {
        ScreensTest::SetUp();
        saved = engine::Resources::contentRoot();
        root = std::filesystem::temp_directory_path() / ("screens-content-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        std::ofstream(root / "Intro.mp4") << "movie";
        // The movie file holds just a word, so its length cannot be read from it; the 2 s that the
        // timings below count on are written here.
        std::ofstream(root / "Intro.mp4.json") << "{\"length\": 2}";
        engine::Resources::SetContentRoot(root);
    }
    void TearDown() override {
        // The root goes back first, so the engine does not point at a folder that is being
        // deleted.
        engine::Resources::SetContentRoot(saved);
        std::filesystem::remove_all(root);
        ScreensTest::TearDown();
    }
    // The object stays inactive until its fields are set, because activating it is what starts the
    // component, and it must find the movie's name by then.
    SplashVideoPlayer* MakePlayer(bool skipOnClick = false) {
        engine::GameObject* go = engine::GameObject::Create("Splash");
        go->SetActive(false);
        auto* p = go->AddComponent<SplashVideoPlayer>();
        p->VideoName = "Intro.mp4";
        p->SkipOnClick = skipOnClick;
        go->SetActive(true);
        return p;
    }
    // The key is down for exactly one step. The release is fed afterwards, so it is seen by
    // whichever step the caller runs next.
    static void Tap() {
        engine::Input::FeedKey(engine::KeyCode::Space, true);
        engine::PlayerLoop::Step(1);
        engine::Input::FeedKey(engine::KeyCode::Space, false);
    }
    std::filesystem::path saved, root;
};

TEST_F(SplashTest, TheMovieCanBeSkippedFromTheSecondStartOn) {
    int finished = 0;
    SplashVideoPlayer::FinishedPlaying.Add([&] { ++finished; });
    SplashVideoPlayer* first = MakePlayer();
    // The key is there as soon as the player is active, yet this player still counts as the first
    // one: its flag reflects the state before the key was written.
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("First-Run-Vid"));
    EXPECT_FALSE(first->canBeSkipped);
    Seconds(2.9f);
    EXPECT_EQ(first->playback(), nullptr) << "3 s before it starts";
    Seconds(0.2f);
    ASSERT_NE(first->playback(), nullptr);
    Seconds(0.3f);
    Tap();
    Seconds(0.3f);
    EXPECT_TRUE(first->playback()->playing()) << "a touch does not end the first movie";
    // About 5.7 s have passed by now. The 3 s wait and the 2 s movie end at 5 s, so the single
    // finish comes from the movie running out, not from the tap.
    Seconds(2.0f);
    EXPECT_EQ(finished, 1);
    engine::Object::DestroyImmediate(first->gameObject());

    SplashVideoPlayer* second = MakePlayer();
    EXPECT_TRUE(second->canBeSkipped);
    // This is 0.3 s into the movie with about 1.7 s left, so the finish counted two frames after
    // the tap can only come from the skip.
    Seconds(3.3f);
    ASSERT_NE(second->playback(), nullptr);
    Tap();
    Frames(2);
    EXPECT_TRUE(second->playback()->skipped());
    EXPECT_EQ(finished, 2);
}

TEST_F(SplashTest, NextSceneInTheBuildWinsAndTheHandlerGoesWithItsPlayer) {
    // The order of registration matters: SplashB has to be the scene that follows SplashA.
    engine::SceneManager::RegisterSceneBuilder("SplashA", [](engine::Scene) {});
    engine::SceneManager::RegisterSceneBuilder("SplashB", [](engine::Scene) {});
    engine::SceneManager::LoadScene("SplashA");
    Frames(1);
    std::string loaded;
    engine::SceneManager::sceneLoaded.Add([&](engine::Scene s, engine::LoadSceneMode) { loaded = s.name(); });

    engine::GameObject* go = engine::GameObject::Create("Splash");
    go->SetActive(false);
    auto* p = go->AddComponent<SplashVideoPlayer>();
    // Both ways of leaving are switched on, and the custom name belongs to no scene registered
    // here, so taking the wrong branch would not end in SplashB.
    p->LoadNextSceneInBuild = true;
    p->LoadCustomScene = true;
    p->CustomSceneName = "Nowhere";
    go->SetActive(true);
    // The event is static and outlives scenes. A handler left behind would call into a destroyed
    // player, so the count must rise to one on activation and fall to zero with the object.
    EXPECT_EQ(SplashVideoPlayer::FinishedPlaying.count(), 1u);
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(SplashVideoPlayer::FinishedPlaying.count(), 0u) << "no handler outlives its player";

    // A player set to the next scene of the build, made in the first of the two scenes.
    engine::GameObject* go2 = engine::GameObject::Create("Splash2");
    go2->SetActive(false);
    auto* q = go2->AddComponent<SplashVideoPlayer>();
    q->VideoName = "Intro.mp4";
    // Without the wait the movie ends at 2 s, which leaves half a second of the 2.5 s below for
    // the scene to load.
    q->DelayBeforePlaying = 0.0f;
    q->LoadNextSceneInBuild = true;
    q->LoadCustomScene = true;
    q->CustomSceneName = "Nowhere";
    go2->SetActive(true);
    Seconds(2.5f);
    EXPECT_EQ(loaded, "SplashB");
}

// The same helper is used three times while its fields change, so each part builds on the state
// the last one left.
TEST_F(ScreensTest, StorePagesCarryTheReferrerOnlyWhenCampaignAndSourceAreSet) {
    XQ::Common::Util::OpenStoreHelper h;
    h.AndroidAppId = "com.maker.other";
    h.AndroidReferrer = "banner";
    h.Campaign = "c1";
    const std::string page = engine::Links::StoreWebPage("com.maker.other");
    EXPECT_TRUE(h.OpenStore());
    // The source is still set here; an empty campaign alone must drop the whole referrer, not just
    // its own part.
    h.Campaign = "";
    h.OpenStore();
    ASSERT_EQ(opened.size(), 2u);
    // The referrer is one query value, so its own = and & are escaped as %3D and %26. Unescaped it
    // reads utm_source=banner&utm_medium=crosspromo&utm_campaign=c1.
    EXPECT_EQ(opened[0], page + "&referrer=utm_source%3Dbanner%26utm_medium%3Dcrosspromo%26utm_campaign%3Dc1");
    EXPECT_EQ(opened[1], page);

    // The native link fails: the web page is opened instead.
    h.OpenViaUrlOnly = false;
    opened.clear();
    // The address is recorded before the answer is given, so the first call sees a size of 1 and
    // fails, and the second sees 2 and succeeds. That forces exactly one fallback.
    engine::Links::SetOpener([this](const std::string& url) {
        opened.push_back(url);
        return opened.size() > 1;
    });
    EXPECT_TRUE(h.OpenStore());
    ASSERT_EQ(opened.size(), 2u);
    // The campaign is still empty from above, so the fallback is the plain page without a
    // referrer.
    EXPECT_EQ(opened[1], page);
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "Failed to open native android store"), 1);
}

TEST_F(ScreensTest, SocialButtonsOpenOnlyTheirOwnLinks) {
    engine::GameObject* go = engine::GameObject::Create("Social");
    auto* links = go->AddComponent<XQ::Common::SocialLinks>();
    auto button = [](const char* name) {
        return engine::GameObject::Create(name)->AddComponent<engine::Button>();
    };
    links->Website = button("Web");
    links->WebsiteLink = "https://example.org/";
    links->Youtube = button("Tube");  // no link
    // The buttons and links are assigned before this first frame, so the component has them when
    // it starts.
    Frames(1);
    links->Website->Press();
    links->Youtube->Press();
    // Comparing the whole list also shows that the button without a link opened nothing, not even
    // an empty address.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/"}));
}

}  // namespace

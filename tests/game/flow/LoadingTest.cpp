// The scene-loading routine: its waits, the adverts' extra waits, a slow load and the loads that
// fail or never finish.
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "game/Common/UI/LoadingScreen.h"
#include "game/Common/UI/PopUps.h"
#include "game/Game-Files/Scripts/Ads/AdsHelper.h"
#include "game/Game-Files/Scripts/Ads/BannerViewController.h"
#include "game/Game-Files/Scripts/GameManager.h"
#include "game/Game-Files/Scripts/GameUtil.h"
#include "tests/game/flow/FlowTest.h"

namespace {

// Runs the real loading routine against a fake scene loader. The loader notes each requested name
// and hands out one operation whose progress the test sets, so the test decides when a scene is
// ready; the name Missing gives null, a load that cannot start.
class LoadingTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        for (const char* prefab : {"UI/LoadingScreen", "UI/PopUps"})
            engine::Instantiate(engine::Resources::LoadPrefab(prefab));
        // Made anew on each set-up, so a test that calls SetUp again does not inherit the progress
        // or the activation flag of its last round.
        op = std::make_shared<engine::AsyncOperation>();
        GameUtil::SetSceneLoaderForTesting([this](const std::string& name, engine::LoadSceneMode) {
            loads.push_back(name);
            return name == "Missing" ? nullptr : op;
        });
    }
    void Load(const char* scene, bool interstitial = true, bool appOpen = true) {
        engine::Coroutines::Start(GameUtil::LoadScene(scene, engine::LoadSceneMode::Single, false,
                                                      interstitial, "load_scene", appOpen));
    }
    static bool LoadingShown() {
        LoadingScreen* s = LoadingScreen::Instance();
        return s && s->LoadingPanel && s->LoadingPanel->gameObject()->activeSelf();
    }
    static bool PopupShown() {
        PopUps* p = PopUps::Instance();
        return p && p->ScreenRoot && p->ScreenRoot->activeSelf();
    }
    // Seconds from the start until the scene was let in; -1 when it never was within `limit`.
    float SecondsUntilAllowed(float limit) {
        // Time is counted in steps of 0.05 s, so the answer can be late by one step; the 0.06
        // tolerance of the caller covers that.
        for (float t = 0.0f; t < limit; t += 0.05f) {
            if (op->allowSceneActivation) return t;
            engine::PlayerLoop::Step(1, 0.05f);
        }
        return -1.0f;
    }
    std::shared_ptr<engine::AsyncOperation> op;
    std::vector<std::string> loads;
};

}  // namespace

TEST_F(LoadingTest, TheWaitsBeforeTheSceneIsLetIn) {
    struct Case {
        bool askInterstitial, interstitialShown, askAppOpen, appOpenShown;
        float seconds;
    };
    // The wait is 2 s, plus 1 s when a requested interstitial shows and 2 s when a requested
    // app-open advert shows: all true gives 2 + 1 + 2 = 5. In the last case adverts would show but
    // are not asked for, so it stays at 2.
    for (const Case& c : {Case{false, false, false, false, 2.0f}, Case{true, false, true, false, 2.0f},
                          Case{true, true, false, false, 3.0f}, Case{false, false, true, true, 4.0f},
                          Case{true, true, true, true, 5.0f}, Case{false, true, false, true, 2.0f}}) {
        SetUp();
        std::vector<std::string> placements;
        // The first answer is for interstitials, the second for app-open adverts. Both write to
        // one list, so it keeps the order and the number of requests.
        XQ::Ads::AdsHelper::SetAnswers(
            [&](const std::string& p) {
                placements.push_back(p);
                return c.interstitialShown;
            },
            [&](const std::string& p) {
                placements.push_back(p);
                return c.appOpenShown;
            });
        op->SetProgress(0.9f);
        Load("Gameplay", c.askInterstitial, c.askAppOpen);
        EXPECT_TRUE(LoadingShown());
        const float t = SecondsUntilAllowed(10.0f);
        EXPECT_NEAR(t, c.seconds, 0.06f)
            << c.askInterstitial << c.interstitialShown << c.askAppOpen << c.appOpenShown;
        // An app-open advert that does not show is replaced by an interstitial of its placement.
        EXPECT_EQ(placements.size(),
                  size_t(c.askInterstitial) + size_t(c.askAppOpen) + size_t(c.askAppOpen && !c.appOpenShown));
        // With an app-open advert asked for, the last request is that advert or its replacement;
        // its placement is the prefix, an underscore and the scene name.
        if (c.askAppOpen) {
            EXPECT_EQ(placements.back(), "load_scene_Gameplay");
        }
        EXPECT_FALSE(PopupShown());
    }
}

TEST_F(LoadingTest, ASlowLoadKeepsTheLoadingScreenUpUntilItIsReady) {
    op->SetProgress(0.3f);
    Load("Gameplay", false, false);
    // Well past the 2 s wait, progress 0.3 still holds the scene back; 0.9 then lets it in within
    // two frames.
    engine::PlayerLoop::StepSeconds(6.0f);
    EXPECT_FALSE(op->allowSceneActivation);
    EXPECT_TRUE(LoadingShown());
    op->SetProgress(0.9f);
    engine::PlayerLoop::Step(2);
    EXPECT_TRUE(op->allowSceneActivation);
    EXPECT_FALSE(PopupShown());
}

TEST_F(LoadingTest, ALoadThatNeverFinishesEndsInThePopupAndGoesBackToTheMenu) {
    op->SetProgress(0.3f);
    Load("Gameplay", false, false);
    // The limit is counted from the end of the 2 s wait. This stops half a second before it, and
    // the next second ends half a second after it.
    engine::PlayerLoop::StepSeconds(2.0f + GameUtil::kLoadTimeLimit - 0.5f);
    EXPECT_FALSE(PopupShown());
    EXPECT_TRUE(LoadingShown());
    engine::PlayerLoop::StepSeconds(1.0f);
    EXPECT_TRUE(PopupShown());
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(op->allowSceneActivation);
    EXPECT_TRUE(logs.Contains("did not load in time"));

    GameManager::CurrentMod = GameMods::King;
    PopUps::Instance()->SingleSubmitBttn.Bttn->Press();
    EXPECT_EQ(GameManager::CurrentMod, GameMods::None);  // the setup is reset on the way out
    // The return to the menu goes through the same loader, so it is the second recorded name.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads.back(), GameManager::kMainMenuScene);
}

TEST_F(LoadingTest, TheLoadGoesOnWhenItsCallerGoesAway) {
    op->SetProgress(0.9f);
    engine::GameObject* caller = engine::GameObject::Create("Caller");
    // The banner component serves only as something to start the coroutine on. Its object is
    // destroyed at 1.0 s, inside the 2 s wait, and the scene must still be let in by 2.1 s.
    caller->AddComponent<BannerViewController>()->StartCoroutine(
        GameUtil::LoadScene("Gameplay", engine::LoadSceneMode::Single, false, false, "load_scene", false));
    engine::PlayerLoop::StepSeconds(1.0f);
    engine::Object::Destroy(caller);
    engine::PlayerLoop::StepSeconds(1.1f);
    EXPECT_TRUE(op->allowSceneActivation);
}

TEST_F(LoadingTest, ALoadThatCannotStartOrCannotBeReadFails) {
    // No frame is stepped: the failure shows while the coroutine is being started.
    Load("Missing");
    EXPECT_TRUE(PopupShown());
    EXPECT_TRUE(logs.Contains("no scene \"Missing\""));

    SetUp();
    Load("Gameplay", false, false);
    op->Complete();  // done while still held back: the scene could not be read
    engine::PlayerLoop::StepSeconds(2.1f);
    EXPECT_TRUE(PopupShown());
    EXPECT_FALSE(LoadingShown());
}

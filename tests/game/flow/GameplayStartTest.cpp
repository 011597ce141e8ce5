// The gameplay scene's start-up on a map, the checks on the map it is given, and the map
// components.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/Common/UI/PopUps.h"
#include "game/Game-Files/Scripts/GameLoader.h"
#include "game/Game-Files/Scripts/GameManager.h"
#include "game/Game-Files/Scripts/Maps/EnableObject.h"
#include "game/Game-Files/Scripts/Maps/OnlineObjectRemover.h"
#include "game/Game-Files/Scripts/Mods/GameModsManager.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"
#include "game/SimpleCharacterController/CharacterController.h"
#include "game/VehicleController/CarSpawner.h"
#include "tests/game/flow/GameFlowTest.h"

using GameplayStartTest = GameFlowTest;

// Follows one start in time order: the scenes, the player and car, the loader's ready moment, then
// the banner. Each step of the loop adds to the time already run, so moving a check changes what
// it measures.
TEST_F(GameplayStartTest, TheMapLoadsBesideGameplayAndThePlayerStartsAtSpawnPointZero) {
    StartGame("TestMap");
    EXPECT_EQ(ActiveScene(), "Gameplay");
    // The car is built over a few frames: made, dressed, then moved onto its spawn point.
    engine::PlayerLoop::Step(8);
    ASSERT_EQ(engine::SceneManager::sceneCount(), 2);
    EXPECT_EQ(engine::SceneManager::GetSceneAt(1).name(), "TestMap");
    EXPECT_EQ(ActiveScene(), "TestMap");

    engine::GameObject* character =
        XQ::SimpleCharacterController::CharacterController::LocalPlayerCharacter.get();
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->transform()->position(), engine::Vector3(-3, 1, 0));
    engine::GameObject* car = XQ::VehicleController::CarSpawner::Instance()->CurrentCar.get();
    ASSERT_NE(car, nullptr);
    EXPECT_LT((car->transform()->position() - engine::Vector3(0, 0.05f, 0)).magnitude(), 0.5f);

    GameLoader* loader = engine::GameObject::Find("Game-Loader")->GetComponent<GameLoader>();
    EXPECT_FALSE(loader->Finished());
    engine::PlayerLoop::StepSeconds(2.6f);
    EXPECT_TRUE(loader->Finished());
    EXPECT_TRUE(logs.Contains("[GameLoader] : ready on the map \"TestMap\""));
    // The counts bracket the requests: none by the time the loader has finished, one within the
    // next 1.1 s, and exactly one more in the 10 s after that.
    BannerViewController* banner = loader->BannerAd.get();
    EXPECT_EQ(banner->ShowRequests, 0);
    engine::PlayerLoop::StepSeconds(1.1f);
    EXPECT_EQ(banner->ShowRequests, 1);
    engine::PlayerLoop::StepSeconds(10.0f);
    EXPECT_EQ(banner->ShowRequests, 2);
    EXPECT_FALSE(PopupShown());
}

TEST_F(GameplayStartTest, OnlyTheGamesOwnMapsAreLoaded) {
    std::string error;
    EXPECT_FALSE(GameFlow::Start("Nope", error));
    EXPECT_NE(error.find("Nope"), std::string::npos);
    // A room's map name is another player's text: the shell itself, the menu, an unknown name
    // and a path never reach the scene loader.
    for (const char* map : {"Gameplay", "MainMenu", "Nope", "", "../scenes/TestMap"}) {
        // Set-up is run again by hand because the fixture does it once per test, not once per loop
        // round, and each map needs a fresh start.
        SetUp();
        StartGame();  // the persistent screens
        // Written straight into the static, since GameFlow::Start turns away an unknown name
        // before the scene is reached.
        GameManager::SelectedMap = map;
        ASSERT_TRUE(engine::SceneManager::LoadScene("Gameplay"));
        engine::PlayerLoop::Step(2);
        EXPECT_EQ(engine::SceneManager::sceneCount(), 1) << map;
        EXPECT_TRUE(PopupShown()) << map;
        EXPECT_FALSE(LoadingShown()) << map;
        engine::PlayerLoop::StepSeconds(0.5f);  // the popup is up and takes presses
        PopUps::Instance()->SingleSubmitBttn.Bttn->Press();
        // Leaves time for the loading routine's 2 s wait on the way to the menu.
        engine::PlayerLoop::StepSeconds(2.5f);
        EXPECT_EQ(ActiveScene(), "MainMenu") << map;
    }
}

TEST_F(GameplayStartTest, KnownMapsAreTheMapListsAndTheModes) {
    auto mods = std::make_shared<GameModsManager>();
    mods->Mods.push_back({});
    // The KingArena case relies on this entry. Names are matched with their case, so testmap is
    // refused although TestMap is known.
    mods->Mods.back().MapScene = "KingArena";
    GameModsManager::SetInstance(mods);
    struct Case {
        const char* map;
        bool known;
    };
    for (const Case& c :
         {Case{"TestMap", true}, Case{"KingArena", true}, Case{"testmap", false}, Case{"Gameplay", false},
          Case{"MainMenu", false}, Case{"Splash", false}, Case{"", false}})
        EXPECT_EQ(GameManager::IsKnownMap(c.map), c.known) << c.map;
}

TEST_F(GameplayStartTest, TheExitCarButtonFollowsTheModeAndTheSetup) {
    StartGame("TestMap");
    engine::PlayerLoop::Step(3);
    engine::GameObject* button = engine::GameObject::Create("Exit-Car");
    // A bare object takes the button's place, so its active flag shows what the UI decided.
    GameplayUI::Instance()->ExitCarBttn = button;
    struct Case {
        GameMods mod;
        bool canExit, shown;
    };
    for (const Case& c : {Case{GameMods::None, true, true}, Case{GameMods::None, false, false},
                          Case{GameMods::King, true, false}, Case{GameMods::Racing, false, false}}) {
        // The test just writes the two values and steps two frames, which must be enough for the
        // UI to follow them. The mode outweighs the setup: King with exit allowed still hides the
        // button.
        GameManager::CurrentMod = c.mod;
        GameManager::CanExitCar = c.canExit;
        engine::PlayerLoop::Step(2);
        EXPECT_EQ(button->activeSelf(), c.shown) << int(c.mod) << c.canExit;
    }
}

TEST_F(GameplayStartTest, MapComponentsOffline) {
    struct Case {
        bool ifOnline, ifOffline, stays;
    };
    // Offline, DestroyIfOffline alone decides: true with false keeps the object, true with true
    // removes it.
    for (const Case& c : {Case{true, false, true}, Case{false, true, false}, Case{true, true, false},
                          Case{false, false, true}}) {
        engine::GameObject* go = engine::GameObject::Create("Online-Only");
        go->SetActive(false);  // its component wakes when the object is shown, with the fields set
        auto* remover = go->AddComponent<OnlineObjectRemover>();
        remover->DestroyIfOnline = c.ifOnline;
        remover->DestroyIfOffline = c.ifOffline;
        // Taken while the object is alive, because the plain pointer must not be used once the
        // component has destroyed it; the reference turns false instead.
        engine::Ref<engine::GameObject> ref(go);
        go->SetActive(true);
        engine::PlayerLoop::Step(1);
        EXPECT_EQ(static_cast<bool>(ref), c.stays) << c.ifOnline << c.ifOffline;
    }

    engine::GameObject* later = engine::GameObject::Create("Later");
    later->AddComponent<EnableObject>()->EnableTime = 1.0f;
    engine::PlayerLoop::Step(1);
    EXPECT_FALSE(later->activeSelf());
    // The object is hidden by its first frame and comes back after EnableTime: 0.8 s is short of
    // 1.0 s, and 0.8 + 0.3 = 1.1 s is past it.
    engine::PlayerLoop::StepSeconds(0.8f);
    EXPECT_FALSE(later->activeSelf());
    engine::PlayerLoop::StepSeconds(0.3f);
    EXPECT_TRUE(later->activeSelf());
}

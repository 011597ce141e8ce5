/*
 * Brings the gameplay scene up in a fixed order. Awake requests the map or notes a refusal, which
 * Start turns into Fail; otherwise StartUp waits for the map, picks a spawn point, creates the
 * character and then the car, and hands over to the mode's bots. Steps signal trouble by throwing,
 * and one handler passes the text to Fail. Only after all of that does the loading screen go and
 * the banner appear.
 */
#include "game/Game-Files/Scripts/GameLoader.h"

#include <exception>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/Common/UI/BlackFade.h"
#include "game/Common/UI/LoadingScreen.h"
#include "game/Common/Util/PlayerSpawnPoints.h"
#include "game/Game-Files/Scripts/GameManager.h"
#include "game/Game-Files/Scripts/GameUtil.h"
#include "game/Game-Files/Scripts/Mods/ModRoomBotsLoader.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"
#include "game/Networking/NetworkSession.h"
#include "game/SDK-Wrappers/Photon/RoomPlayersIndexing.h"
#include "game/SimpleCharacterController/CharacterController.h"
#include "game/VehicleController/CarSpawner.h"
#include "game/VehicleController/EnterExitVehicle.h"

using XQ::Common::PlayerSpawnPoints;
using XQ::Common::SpawnPoint;
using XQ::Photon::NetworkSession;

namespace {
double Now() {
    return engine::Time::realtimeSinceStartupAsDouble();
}

// Takes the map to be the scene at index 1, beside the gameplay scene at 0. While only one scene
// exists the result is an empty Scene, so callers must test IsValid first.
engine::Scene MapScene() {
    return engine::SceneManager::sceneCount() > 1 ? engine::SceneManager::GetSceneAt(1) : engine::Scene{};
}
}  // namespace

void GameLoader::Awake() {
    // The map name may come from a room's property, written by another player: only the
    // game's own map scenes are loaded.
    if (!GameManager::IsKnownMap(GameManager::SelectedMap)) {
        // Only noted here; Start reports it and then never launches StartUp.
        mapRefused_ = true;
        return;
    }
    if (!engine::SceneManager::LoadSceneAsync(GameManager::SelectedMap, engine::LoadSceneMode::Additive))
        mapRefused_ = true;
}

void GameLoader::Start() {
    if (mapRefused_) {
        Fail("the map \"" + GameManager::SelectedMap + "\" is not one of the game's maps");
        return;
    }
    StartCoroutine(StartUp());
}

void GameLoader::FixedUpdate() {
    UpdateExitButton();
}

void GameLoader::UpdateExitButton() {
    GameplayUI* ui = GameplayUI::Instance();
    engine::GameObject* button = ui ? ui->ExitCarBttn.get() : nullptr;
    if (!button) return;
    const bool show = GameManager::CurrentMod == GameMods::None && GameManager::CanExitCar;
    // Runs on every physics step, so the button is touched only when its state has to change.
    if (button->activeSelf() != show) button->SetActive(show);
}

void GameLoader::Fail(const std::string& reason) {
    // Stops the start-up sequence before the return to the menu begins.
    StopAllCoroutines();
    GameUtil::FailAndReturnToMenu("[GameLoader] " + reason);
}

engine::Coroutine GameLoader::StartUp() {
    // The steps' own failures end here rather than leaving the loading screen up for good.
    std::string failure;
    try {
        const double mapDeadline = Now() + kMapLoadTimeLimit;
        // A named wait: GCC 12 destroys a braced temporary awaited in place twice.
        engine::WaitUntil mapLoaded{[mapDeadline] {
            engine::Scene map = MapScene();
            return (map.IsValid() && map.isLoaded()) || Now() >= mapDeadline;
        }};
        co_await mapLoaded;
        engine::Scene map = MapScene();
        // The wait ends on a loaded map or on the deadline alike, so the state is tested again to
        // tell which it was.
        if (!map.IsValid() || !map.isLoaded()) throw std::runtime_error("the map did not load in time");
        engine::SceneManager::SetActiveScene(map);

        const bool inRoom = NetworkSession::InRoom();
        SpawnPoint point;
        engine::GameObject* character = nullptr;
        if (inRoom) {
            // Room messages are switched on only once the map is the active scene, and the search
            // for an index begins a second later.
            NetworkSession::SetMessageQueueRunning(true);
            co_await engine::WaitForSeconds{1.0f};
            const double indexDeadline = Now() + kRoomIndexTimeLimit;
            int index = -1;
            // -1 stands for no index yet. The player data is refreshed once a frame until an index
            // turns up or the time limit throws.
            while (index == -1) {
                if (Now() >= indexDeadline) throw std::runtime_error("no room index for the local player");
                XQ::Photon::RoomPlayersIndexing::RefreshData();
                index = XQ::Photon::RoomPlayersIndexing::GetPlayerIndex();
                co_await engine::WaitForEndOfFrame{};
            }
            engine::Log::Info("Local player index = " + std::to_string(index));
            point = PlayerSpawnPoints::SetActiveSpawnPoint(index);
        } else {
            // Without a room there is no index to wait for, so the first spawn point is used.
            point = PlayerSpawnPoints::SetActiveSpawnPoint(0);
        }
        engine::Transform* at = point.CharacterPoint.get();
        if (!at) throw std::runtime_error("the map has no spawn point for the player");
        if (inRoom) {
            // In a room the character is made through the network session, otherwise from the
            // local prefab; a null from either way ends at the check below.
            character = NetworkSession::Instantiate(kCharacterTemplate, at->position(), at->rotation());
        } else if (engine::GameObject* prefab = engine::Resources::LoadPrefab(kCharacterTemplate)) {
            character = engine::Instantiate(prefab, at->position(), at->rotation());
        }
        if (!character)
            throw std::runtime_error("no character template \"" + std::string(kCharacterTemplate) + "\"");
        // Must be set before the GetIn call further down, which reads it back.
        XQ::SimpleCharacterController::CharacterController::LocalPlayerCharacter = character;

        auto* spawner = XQ::VehicleController::CarSpawner::Instance();
        if (!spawner) throw std::runtime_error("no car spawner");
        co_await spawner->SpawnPlayerCar(inRoom, false);
        co_await engine::WaitForEndOfFrame{};
        co_await engine::WaitForEndOfFrame{};

        if (GameManager::StartInCar) {
            engine::GameObject* car = spawner->CurrentCar.get();
            // A missing car or component is no failure here, unlike a missing spawner: it only
            // logs a warning and the start-up goes on.
            auto* enterExit = car ? car->GetComponent<XQ::VehicleController::EnterExitVehicle>() : nullptr;
            if (enterExit)
                enterExit->GetIn(
                    XQ::SimpleCharacterController::CharacterController::LocalPlayerCharacter.get());
            else
                engine::Log::Warning(
                    "[GameLoader] : the player's car cannot be entered; the player starts on foot");
        }
        UpdateExitButton();
        ModRoomBotsLoader::Load();
    } catch (const std::exception& e) {
        // Only the text leaves the handler; Fail is called after it, and co_return keeps the
        // closing steps from running.
        failure = e.what();
    }
    if (!failure.empty()) {
        Fail(failure);
        co_return;
    }

    co_await engine::WaitForSeconds{2.5f};
    XQ::Common::BlackFade::QuickFadeInAndOut([] { LoadingScreen::HideLoading(false); });
    // Set as soon as the fade has been requested, without waiting for its callback to hide the
    // loading screen.
    finished_ = true;
    engine::Log::Info("[GameLoader] : ready on the map \"" + GameManager::SelectedMap + "\"");
    co_await engine::WaitForSeconds{1.0f};
    if (BannerViewController* banner = BannerAd.get()) banner->Show();
    co_await engine::WaitForSeconds{10.0f};
    // The reference is read again after the wait, as the banner may have gone in those ten
    // seconds.
    if (BannerViewController* banner = BannerAd.get()) banner->Show();
}

/*
 * Keeps the class-wide setup for the next gameplay scene, vets map names and puts the quit popup
 * on the back key. Static fields outlive scenes, so they change back only through the two reset
 * methods.
 */
#include "game/Game-Files/Scripts/GameManager.h"

#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "game/Common/UI/PopUps.h"
#include "game/Common/Util/BackManager/BackManager.h"
#include "game/Common/Util/Localization/Translation.h"
#include "game/Game-Files/Scripts/GameInstance.h"
#include "game/Game-Files/Scripts/Mods/GameModsManager.h"
#include "game/Networking/NetworkSession.h"

namespace {
// The constant exists so that its initialiser registers the hook during static initialisation,
// with no call from elsewhere.
const bool kResetHooked = [] {
    engine::PlayerLoop::AddResetHook([] { GameManager::ResetStatics(); });
    return true;
}();
}  // namespace

bool GameManager::IsInGameScene() const {
    return engine::SceneManager::GetActiveScene().name() != kMainMenuScene;
}

void GameManager::ResetGameSetup() {
    // Unlike ResetStatics, this keeps SelectedMap and leaves CanExitCar true.
    CurrentMod = GameMods::None;
    StartInCar = false;
    CanExitCar = true;
    XQ::Photon::NetworkSession::SetOfflineMode(false);
}

void GameManager::QuitGame() {
    using XQ::Translation;
    PopUps::ShowTwoBttnsPopup(
        Translation::GetFixed("quit"), Translation::GetFixed("quit-msg"), [] { engine::Application::Quit(); },
        nullptr, Translation::GetFixed("ok"), Translation::GetFixed("cancel"), true, false);
}

bool GameManager::IsKnownMap(const std::string& sceneName) {
    // Refused even if a list names them: GameLoader would otherwise load the gameplay scene beside
    // itself.
    if (sceneName.empty() || sceneName == kGameplayScene || sceneName == kMainMenuScene) return false;
    return GameInstance::HasMap(sceneName) || GameModsManager::HasMapScene(sceneName);
}

void GameManager::ResetStatics() {
    SelectedMap.clear();
    CurrentMod = GameMods::None;
    StartInCar = false;
    CanExitCar = false;
}

void GameManager::Start() {
    if (!IsInstance()) return;
    XQ::BackManager::Init([] { QuitGame(); }, true, true);
}

#include "game/Game-Files/Scripts/GameFlow.h"

#include "engine/audio/AudioMixer.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "game/Common/PlayerSettings/GameSettings.h"
#include "game/Common/PlayerSettings/SoundSettings.h"
#include "game/Common/UI/LoadingScreen.h"
#include "game/Common/UI/PopUps.h"
#include "game/Game-Files/Scripts/GameManager.h"

namespace {
constexpr const char* kMixer = "audio/GameMixer";

// The screens every scene uses live for the whole run; they are made once, here.
void MakePersistentScreens() {
    if (LoadingScreen::IsDestroyed())
        if (engine::GameObject* prefab = engine::Resources::LoadPrefab("UI/LoadingScreen"))
            engine::Instantiate(prefab);
    if (!PopUps::Instance())
        if (engine::GameObject* prefab = engine::Resources::LoadPrefab("UI/PopUps"))
            engine::Instantiate(prefab);
}
}  // namespace

bool GameFlow::Start(const std::string& map, std::string& error) {
    // The stored settings hold from the first frame on: controls, gearbox, speed unit and
    // language are read from the record; the volumes go into the mixer now (the splash hands
    // it over again when it starts).
    XQ::Common::Settings::GameSettings::Init();
    XQ::Common::Settings::SoundSettings::Initialize(engine::Resources::Load<engine::AudioMixer>(kMixer));
    MakePersistentScreens();
    if (map.empty()) {
        if (!engine::SceneManager::LoadScene(kSplashScene)) {
            error = "the splash scene cannot be loaded";
            return false;
        }
        return true;
    }
    if (!GameManager::IsKnownMap(map)) {
        error = "\"" + map + "\" is not one of the game's maps";
        return false;
    }
    GameManager::SelectedMap = map;
    GameManager::CurrentMod = GameMods::None;
    GameManager::StartInCar = false;
    GameManager::CanExitCar = true;
    GameManager::Instance();
    if (!engine::SceneManager::LoadScene(GameManager::kGameplayScene)) {
        error = "the gameplay scene cannot be loaded";
        return false;
    }
    return true;
}

#include "game/Game-Files/Scripts/GameUtil.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "game/Common/UI/LoadingScreen.h"
#include "game/Common/UI/PopUps.h"
#include "game/Common/Util/PerRun.h"
#include "game/Game-Files/Scripts/Ads/AdsHelper.h"
#include "game/Game-Files/Scripts/GameManager.h"

namespace {
constexpr float kReadyProgress = 0.89f;

GameUtil::SceneLoader& Loader() {
    static XQ::Common::PerRun<GameUtil::SceneLoader> loader;
    return loader.get();
}
}  // namespace

void GameUtil::SetSceneLoaderForTesting(SceneLoader loader) {
    Loader() = std::move(loader);
}

engine::Coroutine GameUtil::LoadScene(std::string sceneName, engine::LoadSceneMode mode, bool fade,
                                      bool showInterstitial, std::string interstitialPlacement,
                                      bool showAppOpen) {
    // The load itself runs on the persistent loading screen it shows: a caller destroyed or
    // hidden while the scene is held back would otherwise leave it held, behind that screen, for
    // good. The caller's routine only waits for it.
    LoadingScreen* owner = LoadingScreen::Instance();
    if (!owner) co_return;
    engine::CoroutineHandle load = owner->StartCoroutine(Load(
        std::move(sceneName), mode, fade, showInterstitial, std::move(interstitialPlacement), showAppOpen));
    co_await load;
}

engine::Coroutine GameUtil::Load(std::string sceneName, engine::LoadSceneMode mode, bool fade,
                                 bool showInterstitial, std::string interstitialPlacement, bool showAppOpen) {
    std::shared_ptr<engine::AsyncOperation> load =
        Loader() ? Loader()(sceneName, mode) : engine::SceneManager::LoadSceneAsync(sceneName, mode);
    if (!load) {
        FailAndReturnToMenu("no scene \"" + sceneName + "\" to load");
        co_return;
    }
    load->allowSceneActivation = false;

    float firstWait = 2.0f;
    if (showInterstitial && XQ::Ads::AdsHelper::ShowInterstitialByOrder(false, interstitialPlacement))
        firstWait = 3.0f;
    LoadingScreen::ShowLoading(fade);
    co_await engine::WaitForSeconds{firstWait};
    if (showAppOpen && XQ::Ads::AdsHelper::ShowAppOpen("load_scene_" + sceneName))
        co_await engine::WaitForSeconds{2.0f};

    const double deadline = engine::Time::realtimeSinceStartupAsDouble() + kLoadTimeLimit;
    // A named wait: GCC 12 destroys a braced temporary awaited in place twice.
    engine::WaitUntil ready{[load, deadline] {
        return load->progress() >= kReadyProgress || engine::Time::realtimeSinceStartupAsDouble() >= deadline;
    }};
    co_await ready;
    // Done while activation is still held back means the scene could not be read.
    if (load->isDone()) {
        FailAndReturnToMenu("the scene \"" + sceneName + "\" could not be loaded");
        co_return;
    }
    if (load->progress() < kReadyProgress) {
        FailAndReturnToMenu("the scene \"" + sceneName + "\" did not load in time");
        co_return;
    }
    engine::Resources::UnloadUnusedAssets();
    load->allowSceneActivation = true;
}

void GameUtil::FailAndReturnToMenu(const std::string& reason) {
    engine::Log::Error("[GameUtil] : " + reason);
    LoadingScreen::HideLoading(false);
    const bool shown = PopUps::ShowGenericError(std::string(kLoadErrorCode), [] {
        GameManager::ResetGameSetup();
        if (GameManager* manager = GameManager::Instance())
            manager->StartCoroutine(Load(GameManager::kMainMenuScene, engine::LoadSceneMode::Single, false,
                                         false, "load_scene", false));
    });
    if (!shown) engine::Log::Error("[GameUtil] : no popup to show the load error");
}

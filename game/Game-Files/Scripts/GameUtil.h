#pragma once
// Every change of scene goes through LoadScene: the new scene loads in the background behind
// the loading screen, an advert may be shown, and the scene is let in once the waits are over
// and the load has come far enough. A load that cannot start, or that does not get there
// within kLoadTimeLimit seconds after the waits, ends in the error popup whose button leads
// back to the main menu; the loading screen never stays up for good.
//
//   StartCoroutine(GameUtil::LoadScene("Gameplay", engine::LoadSceneMode::Single, false, true,
//                                      "play_offline_map_selection"));
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Coroutine.h"
#include "engine/core/Scene.h"

class GameUtil {
public:
    // Seconds of real time a load may take after the waits.
    static constexpr float kLoadTimeLimit = 30.0f;
    // The error code of the popup shown when a scene or map cannot be loaded.
    static constexpr const char* kLoadErrorCode = "SL500";

    // The routine ends when the new scene may activate (or when the load failed). The caller
    // runs it on one of its own components; the load goes on if that component goes away.
    static engine::Coroutine LoadScene(std::string sceneName,
                                       engine::LoadSceneMode mode = engine::LoadSceneMode::Single,
                                       bool fade = false, bool showInterstitial = true,
                                       std::string interstitialPlacement = "load_scene",
                                       bool showAppOpen = true);

    // Logs the reason, lifts the loading screen and shows the error popup; its button resets
    // the game setup and loads the main menu (without adverts), on the persistent game manager.
    static void FailAndReturnToMenu(const std::string& reason);

    // Starts the background loads in place of the scene manager (tests); null restores it.
    using SceneLoader =
        std::function<std::shared_ptr<engine::AsyncOperation>(const std::string&, engine::LoadSceneMode)>;
    static void SetSceneLoaderForTesting(SceneLoader loader);

private:
    static engine::Coroutine Load(std::string sceneName, engine::LoadSceneMode mode, bool fade,
                                  bool showInterstitial, std::string interstitialPlacement, bool showAppOpen);
};

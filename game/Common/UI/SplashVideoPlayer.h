#pragma once
// The intro movie at the start of the game: played full screen after a delay, skippable by a
// touch from the second start on (or always), then the next scene is loaded.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Registry.h"
#include "engine/platform/Handheld.h"
#include "game/Common/DataTypes/Callbacks.h"

namespace XQ {

class SplashVideoPlayer : public engine::Component {
    ENGINE_COMPONENT(SplashVideoPlayer)
public:
    static constexpr const char* kFirstRunKey = "First-Run-Vid";

    std::string VideoName = "VIDEO TO BE PLAYED NAME WITH EXTENSION";
    engine::FullScreenMovieScalingMode FullScreenScalingMode = engine::FullScreenMovieScalingMode::AspectFit;
    bool SkipOnClick = false;
    bool SkipAfterFirstRun = true;
    float DelayBeforePlaying = 3.0f;
    bool LoadNextSceneInBuild = false;
    bool LoadCustomScene = false;  // used only without LoadNextSceneInBuild
    std::string CustomSceneName;
    ENGINE_FIELDS(VideoName, FullScreenScalingMode, SkipOnClick, SkipAfterFirstRun, DelayBeforePlaying,
                  LoadNextSceneInBuild, LoadCustomScene, CustomSceneName)

    // Raised when the movie ended or was skipped.
    static inline VoidCallback FinishedPlaying;

    bool canBeSkipped = false;
    // The movie being played (null before it starts).
    const std::shared_ptr<engine::MoviePlayback>& playback() const { return playback_; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    static void ResetStatics();

private:
    engine::Coroutine PlayRoutine();
    static void LoadNextInBuild();

    std::shared_ptr<engine::MoviePlayback> playback_;
    // The scene-loading action this player added to FinishedPlaying; it goes with the player.
    engine::EventToken finishedToken_ = 0;
    bool started_ = false;
};

}  // namespace XQ

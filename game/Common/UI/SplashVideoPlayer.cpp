/*
 * Awake decides whether the movie can be skipped and adds the scene change to the static
 * FinishedPlaying event; the first OnEnable starts the routine that waits, plays and raises that
 * event. The order matters: the handler has to be in place before the routine ends. Because the
 * event is shared and outlives the component, OnDestroy takes the handler out again.
 */
#include "game/Common/UI/SplashVideoPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Scene.h"

namespace XQ {

namespace {
void AddReset() {
    // Called from static initialisation and from every Awake, so the flag keeps the hook from
    // being added twice.
    static bool added = false;
    if (added) return;
    added = true;
    engine::PlayerLoop::AddResetHook([] { SplashVideoPlayer::ResetStatics(); });
}
// At start-up too, so handlers added before the first panel exists are cleared as well.
const bool resetHooked = (AddReset(), true);
}  // namespace

void SplashVideoPlayer::ResetStatics() {
    FinishedPlaying.Clear();
}

void SplashVideoPlayer::Awake() {
    AddReset();
    // Read before the key is written, or the first run would already count as a later one. The key
    // is set even if the movie is never finished.
    const bool ranBefore = engine::PlayerPrefs::HasKey(kFirstRunKey);
    if (!ranBefore) engine::PlayerPrefs::SetInt(kFirstRunKey, 1);
    canBeSkipped = SkipOnClick || (SkipAfterFirstRun && ranBefore);
    if (LoadNextSceneInBuild) {
        finishedToken_ = FinishedPlaying.Add([] { LoadNextInBuild(); });
    } else if (LoadCustomScene && !CustomSceneName.empty()) {
        std::string scene = CustomSceneName;
        finishedToken_ = FinishedPlaying.Add([scene] { engine::SceneManager::LoadScene(scene); });
    }
}

void SplashVideoPlayer::OnEnable() {
    // Routines can run from the moment the component is enabled, which follows its creation
    // in the same step.
    if (started_) return;
    // Enabling the component again does not replay the movie.
    started_ = true;
    StartCoroutine(PlayRoutine());
}

void SplashVideoPlayer::OnDestroy() {
    if (finishedToken_) FinishedPlaying.Remove(finishedToken_);
    finishedToken_ = 0;
}

void SplashVideoPlayer::LoadNextInBuild() {
    const int next = engine::SceneManager::GetActiveScene().buildIndex() + 1;
    // With 3 scenes, index 2 gives next = 3, which is refused. A build index of -1 gives 0 and is
    // refused too, so the first scene is not loaded by accident.
    if (next <= 0 || next >= engine::SceneManager::sceneCountInBuildSettings()) {
        engine::Log::Error("[SplashVideoPlayer] : no scene after the current one in the build; nothing loaded");
        return;
    }
    engine::SceneManager::LoadScene(next, engine::LoadSceneMode::Single);
}

engine::Coroutine SplashVideoPlayer::PlayRoutine() {
    co_await engine::WaitForSeconds{DelayBeforePlaying};
    playback_ = engine::Handheld::PlayFullScreenMovie(
        VideoName, engine::Color(0, 0, 0, 1),
        canBeSkipped ? engine::FullScreenMovieControlMode::CancelOnInput : engine::FullScreenMovieControlMode::Hidden,
        FullScreenScalingMode);
    co_await playback_;
    co_await engine::WaitForEndOfFrame{};
    if (!FinishedPlaying.empty()) FinishedPlaying.Invoke();
}

}  // namespace XQ

/*
 * Plays a movie as a timed, full-screen fill of one colour. PlayFullScreenMovie makes a playback
 * that the caller and this file share, and the Step registered with the render phase advances it
 * each frame until time or input ends it. At most one playback is current, and clearing its
 * playing flag is what releases a routine waiting on it.
 */
#include "engine/platform/Handheld.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/UiBatch.h"

namespace engine {
namespace {

std::shared_ptr<MoviePlayback> current;
bool registered = false;

void EnsureRegistered() {
    if (registered) return;
    registered = true;
    RenderSystem::EnsureRegistered();
    // After the cameras and the UI submissions, just before the 2D flush: the movie covers all.
    PlayerLoop::AddSystem(
        LoopPhase::Render, "Movie", [] { Handheld::Step(); }, UiBatch::kFlushOrder - 1);
    PlayerLoop::AddResetHook([] { Handheld::Reset(); });
}

}  // namespace

std::shared_ptr<MoviePlayback> Handheld::PlayFullScreenMovie(const std::string& path, Color background,
                                                             FullScreenMovieControlMode mode,
                                                             FullScreenMovieScalingMode) {
    EnsureRegistered();
    auto p = std::make_shared<MoviePlayback>();
    p->background = background;
    p->mode = mode;
    // The older movie ends even if the new path is then refused, so whoever awaits it is not left
    // waiting; Step drops it on its next run.
    if (current) current->playing_ = false;
    if (!Resources::IsSafePath(path) || !Resources::Find(path)) {
        Log::Warning("[Handheld] no movie \"" + path + "\" under content/");
        p->playing_ = false;
        return p;
    }
    p->length_ = 3.0f;
    if (auto text = Resources::ReadText(path + ".json")) {
        // With exceptions off, bad JSON comes back as a discarded value, which fails is_object and
        // leads to the 3 s default.
        Json j = Json::parse(*text, nullptr, false);
        if (j.is_object() && j.contains("length") && j["length"].is_number() &&
            j["length"].get<float>() >= 0.0f && j["length"].get<float>() < 3600.0f)
            p->length_ = j["length"].get<float>();
        else
            Log::Warning("[Handheld] " + path + ".json: expected {\"length\": seconds}; playing 3 s");
    }
    current = p;
    return p;
}

bool Handheld::isPlayingMovie() {
    return current && current->playing_;
}

void Handheld::Vibrate() {}

void Handheld::Step() {
    if (!current) return;
    MoviePlayback& p = *current;
    if (!p.playing_) {
        current.reset();
        return;
    }
    bool input = Input::anyKeyDown() || Input::GetMouseButtonDown(0);
    for (const Touch& t : Input::touches())
        if (t.phase == TouchPhase::Began) input = true;
    // Input counts only once some time has elapsed, so the click that started the movie does not
    // also skip it on the first step.
    if (p.mode == FullScreenMovieControlMode::CancelOnInput && input && p.elapsed_ > 0.0f) {
        p.skipped_ = true;
        p.playing_ = false;
    }
    p.elapsed_ += Time::unscaledDeltaTime();
    // A length of 0 ends here on the first step, before anything is drawn.
    if (p.elapsed_ >= p.length_) p.playing_ = false;
    if (p.playing_) {
        Rect full(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        Color c = p.background;
        // The fill is forced opaque, so a background with a lower alpha still hides the scene.
        c.a = 1.0f;
        UiBatch::DrawQuad(full, c);
    } else {
        current.reset();
    }
}

void Handheld::Reset() {
    if (current) current->playing_ = false;
    current.reset();
}

}  // namespace engine

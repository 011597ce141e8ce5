#pragma once
// The phone's full-screen movie player, as a stand-in: for the movie's length it covers the
// screen with the background colour (nothing is decoded), and with CancelOnInput any key,
// click or touch ends it. The length comes from content/<movie path>.json ({"length": s}),
// else 3 s; a movie file that does not exist under content/ ends at once with a warning.
// The returned playback can be awaited in a routine:
//
//   co_await engine::Handheld::PlayFullScreenMovie("Intro.mp4", engine::Color::black(),
//                                                  engine::FullScreenMovieControlMode::CancelOnInput);
#include <memory>
#include <string>

#include "engine/math/Color.h"

namespace engine {

enum class FullScreenMovieControlMode { Full, Minimal, CancelOnInput, Hidden };
enum class FullScreenMovieScalingMode { None, AspectFit, AspectFill, Fill };

class MoviePlayback {
public:
    bool keepWaiting() const { return playing_; }
    bool playing() const { return playing_; }
    bool skipped() const { return skipped_; }
    float length() const { return length_; }
    float elapsed() const { return elapsed_; }

private:
    friend class Handheld;
    bool playing_ = true;
    bool skipped_ = false;
    float length_ = 0.0f;
    float elapsed_ = 0.0f;
    Color background;
    FullScreenMovieControlMode mode = FullScreenMovieControlMode::Full;
};

class Handheld {
public:
    static std::shared_ptr<MoviePlayback> PlayFullScreenMovie(
        const std::string& path, Color background = Color::black(),
        FullScreenMovieControlMode mode = FullScreenMovieControlMode::Full,
        FullScreenMovieScalingMode scaling = FullScreenMovieScalingMode::AspectFit);
    static bool isPlayingMovie();
    static void Vibrate();
    // One frame of the player (registered with the loop on first use).
    static void Step();
    static void Reset();
};

}  // namespace engine

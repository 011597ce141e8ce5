#pragma once
// How the program starts the game: the persistent screens (loading screen, popups) and the
// stored settings first, then the splash scene, or, for tests and tuning, the "Gameplay" scene
// on a given map directly (the game setup of an offline free drive).
#include <string>

class GameFlow {
public:
    static constexpr const char* kSplashScene = "Splash";

    // False, with the reason in `error`, when the map is not one of the game's maps or a
    // scene cannot be loaded.
    static bool Start(const std::string& map, std::string& error);
};

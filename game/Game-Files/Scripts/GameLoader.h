#pragma once
// The start-up of the "Gameplay" scene: loads the map of the game setup beside it, places the
// player's character and car at the map's spawn point, seats the player when the mode asks,
// lets the mode load its bots, lifts the loading screen and shows the banner. A map that is not
// one of the game's, a map that does not load within kMapLoadTimeLimit, a room index that never
// comes, or an error in any step, ends in the error popup that leads back to the main menu.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/Game-Files/Scripts/Ads/BannerViewController.h"

class GameLoader : public engine::Component {
    ENGINE_COMPONENT(GameLoader)
public:
    static constexpr const char* kCharacterTemplate = "Main-Character";
    // Seconds of real time the map and the room index may take.
    static constexpr float kMapLoadTimeLimit = 30.0f;
    static constexpr float kRoomIndexTimeLimit = 30.0f;

    // The gameplay screen's banner; may be left unset.
    engine::Ref<BannerViewController> BannerAd;
    ENGINE_FIELDS(BannerAd)

    // Whether the start-up ran to its end (the loading screen lifted).
    bool Finished() const { return finished_; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

private:
    engine::Coroutine StartUp();
    void Fail(const std::string& reason);
    static void UpdateExitButton();
    bool mapRefused_ = false;
    bool finished_ = false;
};

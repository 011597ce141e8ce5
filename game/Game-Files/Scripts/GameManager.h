#pragma once
// The game setup for the next "Gameplay" scene, written by the menus before they load it, and
// the back key's last action (the quit confirmation). A persistent manager; the setup itself is
// class-wide, so it is read and written without the instance.
#include <string>

#include "game/Common/Util/Singleton.h"

enum class GameMods : int32_t { None = 0, King = 1, Racing = 2 };

class GameManager : public XQ::Common::Singleton<GameManager> {
    ENGINE_COMPONENT(GameManager)
public:
    // Gold worth one video ticket.
    static constexpr int VideoCurrencyExchangeRate = 3000;
    static constexpr const char* kMainMenuScene = "MainMenu";
    static constexpr const char* kGameplayScene = "Gameplay";

    static inline std::string SelectedMap;  // the map scene "Gameplay" loads beside itself
    static inline GameMods CurrentMod = GameMods::None;
    static inline bool StartInCar = false;
    static inline bool CanExitCar = false;

    // True when the active scene is not the main menu.
    bool IsInGameScene() const;
    // Every way out of a game: no mode, on foot, free to leave the car; the networking
    // service's offline mode off.
    static void ResetGameSetup();
    // The two-button quit confirmation.
    static void QuitGame();
    // The map scenes the game may load: the map list's and the modes' (a room's map name comes
    // from another player and is checked against these).
    static bool IsKnownMap(const std::string& sceneName);

    // Back to the program-start setup (tests; the frame loop's reset does it too).
    static void ResetStatics();

    void Start() override;
};

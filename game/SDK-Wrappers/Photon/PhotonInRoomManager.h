#pragma once
// The registry of the room's players and of their on-foot characters, with player-list events,
// the room-index colours and the badge property. It belongs to the scene that holds it (or
// that first asked for it). It also shows the lost-connection popup during a game.
#include <functional>
#include <map>
#include <vector>

#include "engine/math/Color.h"
#include "engine/net/RoomRuntime.h"
#include "game/SDK-Wrappers/Photon/RoomProperty.h"

namespace XQ::Photon {

class PhotonInRoomManager : public engine::net::RoomCallbacksBehaviour {
    ENGINE_COMPONENT(PhotonInRoomManager)
public:
    // The on-foot character type registered per owner (its own class joins with the on-foot
    // character; any component stands for it until then).
    using PlayerCharacter = engine::Component;

    static constexpr const char* PlayerSelectedBadge = "pSB";
    // Badge values a player may carry: none (-1) and the twelve badges.
    static constexpr int kMinBadge = -1;
    static constexpr int kMaxBadge = 11;

    // One colour per room index.
    std::vector<engine::Color> Colors = DefaultColors();
    ENGINE_FIELDS(Colors)

    PlayerListChangeCallback NewPlayerEntered;
    PlayerListChangeCallback PlayerLeft;
    PlayerListReadyCallback PlayerListReady;
    PlayerPropertiesUpdateCallback PlayerPropertiesUpdate;

    // Set by a screen just before it leaves the room itself: the next disconnection shows no
    // popup (and clears it). Joining a room clears it too.
    static inline bool DisconnectedIntentionally = false;

    std::map<int, engine::net::PlayerRef> PlayerList;
    std::map<int, engine::Ref<PlayerCharacter>> playerCharacterList;

    // What the popup's button does, in place of the usual (tests): by default the game's
    // scene-loading routine loads "MainMenu" (single, no fade, the interstitial of placement
    // "gameplay_disconnection", the app-open advert allowed).
    static inline std::function<void()> LoadMainMenuAfterDisconnection;
    static constexpr const char* kMainMenuScene = "MainMenu";
    static constexpr const char* kDisconnectionPlacement = "gameplay_disconnection";
    static constexpr const char* kDisconnectionEvent = "show_disconnection_popup";

    static PhotonInRoomManager* Instance();

    std::vector<engine::net::PlayerRef> GetPlayerList() const;
    void AddPlayerCharacter(int actorNumber, PlayerCharacter* character);
    PlayerCharacter* GetPlayerCharacter(int actorNumber) const;

    // -1 for no player, offline, no "pSB", or a value that is no badge.
    int GetPlayerBadge(const engine::net::PlayerRef& player) const;
    // Sets "pSB" on the local player; false for no player, offline, a value that is no badge,
    // or when the request was not sent.
    bool SetPlayerBadge(const engine::net::PlayerRef& player, int badge);

    // The colour of a room index; the first colour for an index outside the list.
    engine::Color ColorOf(int roomIndex) const;
    static std::vector<engine::Color> DefaultColors();

    void Awake() override;
    void OnDestroy() override;

    void OnPlayerEnteredRoom(const engine::net::PlayerRef& player) override;
    void OnPlayerLeftRoom(const engine::net::PlayerRef& player) override;
    void OnPlayerPropertiesUpdate(const engine::net::PlayerRef& player,
                                  const engine::net::PropertyTable& changed) override;
    void OnDisconnected(engine::net::DisconnectCause cause) override;

    // Whether a disconnection of this cause shows the popup (the flag aside).
    static bool ShowsPopupFor(engine::net::DisconnectCause cause);
    static void ResetStatics();

private:
    void ShowDisconnectionPopup();
};

}  // namespace XQ::Photon

#pragma once
// Gives every player of the room a dense room index (0, 1, 2, ...) in the player property "pI":
// each client picks its own, the smallest free one, once every player who came before it has
// one; the others learn it as a property change and try again. The index picks the spawn
// point, the name-tag and chat colour and the row in the room lists. Kept for the whole run.
#include <string>

#include "engine/net/RoomRuntime.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/Util/DebugLogger.h"

namespace XQ::Photon {

// Room-index operations on a room player. The forms without a client use the game's own.
struct RoomPlayersIndexingExtensions {
    // -1 for no player; 0 in offline mode; -1 when not connected and ready or without a valid
    // "pI" (one byte); else the stored index.
    static int GetPlayerIndex(const engine::net::RoomClient& client, const engine::net::PlayerRef& player);
    static int GetPlayerIndex(const engine::net::PlayerRef& player);
    // Writes "pI" for the local player (as one byte); nothing when unchanged, for no player, in
    // offline mode or for a number outside 0..255 (a warning then).
    static void SetPlayerIndex(engine::net::RoomClient& client, const engine::net::PlayerRef& player, int number);
    static void SetPlayerIndex(const engine::net::PlayerRef& player, int number);
};

class RoomPlayersIndexing : public engine::net::RoomCallbacksBehaviour {
    ENGINE_COMPONENT(RoomPlayersIndexing)
public:
    static constexpr const char* RoomPlayerIndexedProp = "pI";
    static const XQ::Common::DebugLogger Logger;
    // Raised after every refresh.
    static inline XQ::VoidCallback OnPlayerNumberingChanged;

    // The text the last refresh built (for inspection only).
    std::string PlayersIndices;

    // The registered instance; else the first found; else a new "[RoomPlayersIndexing]".
    static RoomPlayersIndexing* Instance();
    // Runs the index walk on the instance.
    static void RefreshData();
    // The local player's index on the instance's client (-1 while it has none).
    static int GetPlayerIndex();

    // The walk on this component's client.
    void Refresh();

    void Awake() override;
    void OnDestroy() override;

    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const engine::net::PlayerRef& player) override;
    void OnPlayerLeftRoom(const engine::net::PlayerRef& player) override;
    void OnPlayerPropertiesUpdate(const engine::net::PlayerRef& player,
                                  const engine::net::PropertyTable& changed) override;

    static void ResetStatics();
};

}  // namespace XQ::Photon

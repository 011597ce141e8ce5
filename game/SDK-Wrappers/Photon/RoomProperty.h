#pragma once
// The room description the lobby builds from its creation form or from a listed room, the fixed
// property keys of rooms and players, and the callback types of the room layer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/net/NetValue.h"
#include "engine/net/RoomTypes.h"

namespace XQ::Photon {

struct RoomPropertyKeys {
    static constexpr const char* Name = "N";
    static constexpr const char* CreatorName = "CN";
    static constexpr const char* UniqueId = "ruid";
    static constexpr const char* Map = "L";
    static constexpr const char* Mod = "M";
    static constexpr const char* Private = "P";
    // Kept for the key table's sake: a private room's PIN travels as the room's join secret,
    // which the server checks and never lists, so no room carries this key.
    static constexpr const char* Pin = "PN";
    static constexpr const char* GameStarted = "Gss";
    static constexpr const char* GameVersion = "Gv";
};

struct PlayerPropertyKeys {
    static constexpr const char* InstantiationData = "GID";
    static constexpr const char* CarCustomData = "CCD";
};

// Texts that other players wrote (room names, creator names, nick names) are cut to this many
// characters before anyone shows them.
constexpr std::size_t kMaxPlayerTextChars = 32;

// A text from another player made fit to show: cut to kMaxPlayerTextChars characters (broken
// UTF-8 sequences become U+FFFD) and shaped by StringExtension::FixRtlLetters.
std::string PlayerTextForDisplay(std::string_view text);
// The cut alone, for texts that are kept rather than shown.
std::string BoundPlayerText(std::string_view text);

class RoomProperty {
public:
    std::string Name;
    std::string CreatorName;
    std::int32_t RoomUniqueId = 0;
    std::int32_t PlayersCount = 0;
    std::int32_t PlayersMaxCount = 0;
    std::string MapSceneName;
    bool IsPrivate = false;
    std::string Pin;

    RoomProperty() = default;
    RoomProperty(std::string name, std::string creatorName, std::int32_t roomUniqueId, std::int32_t playersCount,
                 std::int32_t playersMaxCount, std::string mapSceneName, bool isPrivate, std::string pin);

    // "Name: {0}, Creator: {1}, Players Count: {2}, LocationIndex: {3}, Private: {4}".
    std::string ToString() const;

    // A listed room's record: its lobby properties read with their kinds checked and the
    // players' texts bounded (not yet shaped); none, with *why, when "ruid" is missing or any
    // key holds a value of the wrong kind. The PIN is never listed and stays empty.
    static std::optional<RoomProperty> FromListedRoom(const engine::net::RoomInfo& room, std::string* why = nullptr);
};

using RoomListUpdate = engine::Event<const std::vector<engine::net::RoomInfo>&,
                                     const std::vector<engine::net::RoomInfo>&,
                                     const std::vector<engine::net::RoomInfo>&>;
using PhotonPlayerCallback = engine::Event<const engine::net::PlayerRef&>;
using PhotonPropsCallback = engine::Event<const engine::net::PropertyTable&>;
using PhotonPlayerPropsCallback = engine::Event<const engine::net::PlayerRef&, const engine::net::PropertyTable&>;
using PlayerListChangeCallback = engine::Event<const engine::net::PlayerRef&>;
using PlayerListReadyCallback = engine::Event<const std::vector<engine::net::PlayerRef>&>;
using PlayerPropertiesUpdateCallback =
    engine::Event<const engine::net::PlayerRef&, const engine::net::PropertyTable&>;

}  // namespace XQ::Photon

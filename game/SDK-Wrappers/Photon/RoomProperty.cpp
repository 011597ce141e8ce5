/*
 * Turns a room from the lobby list into a checked RoomProperty and bounds the texts other players
 * wrote. FromListedRoom reads each lobby property through Read, which accepts a missing key but
 * refuses a wrong kind, and then copies the values, so the result does not depend on the listed
 * room's lifetime.
 */
#include "game/SDK-Wrappers/Photon/RoomProperty.h"

#include "engine/text/Utf8.h"
#include "game/Common/Extensions/StringExtension.h"

namespace XQ::Photon {

using engine::net::NetKind;
using engine::net::NetValue;
using engine::net::PropertyTable;

std::string BoundPlayerText(std::string_view text) {
    // Cutting decoded characters rather than bytes keeps a multi-byte sequence whole: 40 two-byte
    // letters (80 bytes) become 32 letters (64 bytes).
    std::u32string chars = engine::Utf8::Decode(text);
    if (chars.size() > kMaxPlayerTextChars) chars.resize(kMaxPlayerTextChars);
    return engine::Utf8::Encode(chars);
}

std::string PlayerTextForDisplay(std::string_view text) {
    // The cut comes first, so the shaping handles at most 32 characters.
    return XQ::Common::StringExtension::FixRtlLetters(BoundPlayerText(text));
}

RoomProperty::RoomProperty(std::string name, std::string creatorName, std::int32_t roomUniqueId,
                           std::int32_t playersCount, std::int32_t playersMaxCount, std::string mapSceneName,
                           bool isPrivate, std::string pin)
    : Name(std::move(name)),
      CreatorName(std::move(creatorName)),
      RoomUniqueId(roomUniqueId),
      PlayersCount(playersCount),
      PlayersMaxCount(playersMaxCount),
      MapSceneName(std::move(mapSceneName)),
      IsPrivate(isPrivate),
      Pin(std::move(pin)) {}

std::string RoomProperty::ToString() const {
    // The PIN is left out, so printing a room does not reveal it. "LocationIndex" is followed by
    // the scene name, not a number.
    return "Name: " + Name + ", Creator: " + CreatorName + ", Players Count: " + std::to_string(PlayersCount) +
           ", LocationIndex: " + MapSceneName + ", Private: " + (IsPrivate ? "True" : "False");
}

namespace {
// The value under `key` when it is of `kind`; a missing key reads as null. False (with *why)
// when the key holds another kind.
bool Read(const PropertyTable& props, const char* key, NetKind kind, const NetValue** out, std::string* why) {
    auto it = props.find(key);
    *out = nullptr;
    if (it == props.end()) return true;
    if (!it->second.is(kind)) {
        if (why) *why = std::string("\"") + key + "\" is a " + engine::net::NetKindName(it->second.kind());
        return false;
    }
    *out = &it->second;
    return true;
}
}  // namespace

std::optional<RoomProperty> RoomProperty::FromListedRoom(const engine::net::RoomInfo& room, std::string* why) {
    const PropertyTable& p = room.custom_properties;
    const NetValue *name, *creator, *id, *map, *priv;
    // The first key of a wrong kind ends the chain, and *why names that key. The pointers after it
    // are then still unset, which is why the return must come before any of them is used.
    if (!Read(p, RoomPropertyKeys::Name, NetKind::Text, &name, why) ||
        !Read(p, RoomPropertyKeys::CreatorName, NetKind::Text, &creator, why) ||
        !Read(p, RoomPropertyKeys::UniqueId, NetKind::Int, &id, why) ||
        !Read(p, RoomPropertyKeys::Map, NetKind::Text, &map, why) ||
        !Read(p, RoomPropertyKeys::Private, NetKind::Bool, &priv, why))
        return std::nullopt;
    // This tests for the key, not its value, so a "ruid" of 0 is accepted.
    if (!id) {
        if (why) *why = "no \"ruid\"";
        return std::nullopt;
    }
    RoomProperty r;
    r.Name = name ? BoundPlayerText(name->as_text()) : std::string();
    r.CreatorName = creator ? BoundPlayerText(creator->as_text()) : std::string();
    r.RoomUniqueId = id->as_int();
    // Both counts come from the room record itself rather than from its custom properties.
    r.PlayersCount = room.player_count;
    r.PlayersMaxCount = room.max_players;
    r.MapSceneName = map ? map->as_text() : std::string();
    // A room with a join secret is private whatever its "P" says.
    r.IsPrivate = (priv && priv->as_bool()) || room.has_secret;
    return r;
}

}  // namespace XQ::Photon

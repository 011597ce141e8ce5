/*
 * Loads flag sprites by country code and keeps them in one shared map. GetFlag normalises the
 * code, then tries the map and the resources; a code that is malformed or has no sprite gets the
 * default one.
 */
#include "game/Common/UI/Country-Flags/CountryFlags.h"

#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"

namespace XQ::Common {

namespace {
std::map<std::string, std::shared_ptr<engine::Sprite>>& Cache() {
    static std::map<std::string, std::shared_ptr<engine::Sprite>> cache;
    static bool resetAdded = false;
    if (!resetAdded) {
        resetAdded = true;
        // Empties the map when the player loop resets, so sprites of an earlier run are not handed
        // out.
        engine::PlayerLoop::AddResetHook([] { cache.clear(); });
    }
    return cache;
}

// Upper-case form of a two-letter ASCII code, or empty.
std::string NormalisedCode(std::string_view code) {
    if (code.size() != 2) return {};
    std::string out;
    for (char c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Tested after upper-casing: "gb" gives "GB", while "g1" is refused and yields an empty
        // code.
        if (c < 'A' || c > 'Z') return {};
        out += c;
    }
    return out;
}
}  // namespace

std::shared_ptr<engine::Sprite> CountryFlags::GetFlag(std::string_view countryCode) {
    auto& cache = Cache();
    std::string code = NormalisedCode(countryCode);
    if (!code.empty()) {
        if (auto it = cache.find(code); it != cache.end()) return it->second;
        // A failed load is not remembered under its code, so each request for it looks again
        // before falling back.
        if (auto sprite = engine::Resources::Load<engine::Sprite>(std::string(SpritesPath) + "/" + code)) {
            cache[code] = sprite;
            return sprite;
        }
    }
    if (auto it = cache.find(DefaultSpriteName); it != cache.end()) return it->second;
    auto fallback =
        engine::Resources::Load<engine::Sprite>(std::string(SpritesPath) + "/" + DefaultSpriteName);
    cache[DefaultSpriteName] = fallback;  // also when missing, so it is not looked for again
    return fallback;
}

void CountryFlags::ClearCache() {
    Cache().clear();
}

size_t CountryFlags::cachedCount() {
    // Includes the default sprite's entry once it was needed, even if that sprite is missing.
    return Cache().size();
}

}  // namespace XQ::Common

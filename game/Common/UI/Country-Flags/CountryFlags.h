#pragma once
// Flag sprites by two-letter country code ("Flags-Shiny-64/EG"), cached, with the "_unknown"
// flag for everything else. Codes come from other players' profiles and messages, so only two
// ASCII letters ever reach a resource path.
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Sprite;
}

namespace XQ::Common {

class CountryFlags {
public:
    static constexpr const char* SpritesPath = "Flags-Shiny-64";
    static constexpr const char* DefaultSpriteName = "_unknown";

    // The flag of the code (any case), else the "_unknown" flag (null when even that is
    // missing).
    static std::shared_ptr<engine::Sprite> GetFlag(std::string_view countryCode);

    // Empties the cache (also run by the engine reset).
    static void ClearCache();
    static size_t cachedCount();
};

}  // namespace XQ::Common

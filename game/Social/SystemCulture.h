#pragma once
// The system's regional settings as the location look-up's last fallback: the culture's name
// ("ar-SA") and its two-letter region ("SA"), read from the locale environment (LC_ALL,
// LC_MESSAGES, LANG). "C", "POSIX" or nothing set is the invariant culture, which has no region.
#include <optional>
#include <string>
#include <string_view>

namespace XQ::Social {

struct CultureInfo {
    std::string Name;    // "ar-SA"; empty for the invariant culture
    std::string Region;  // "SA"; empty when the culture names no region
};

class SystemCulture {
public:
    static CultureInfo Current();
    // "ar_SA.UTF-8@euro" -> {"ar-SA", "SA"}; a region that is not two letters is dropped.
    static CultureInfo FromLocaleName(std::string_view locale);
    // Tests set the culture; none restores the environment's.
    static void SetOverride(std::optional<CultureInfo> culture);
};

}  // namespace XQ::Social

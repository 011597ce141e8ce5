#pragma once
// The system's culture: its name ("ar-SA") and its two-letter region ("SA"), read from the
// locale variables (LC_ALL first, then LANG; an empty one is skipped). The invariant locales
// "C" and "POSIX" (with any encoding, "C.UTF-8") and malformed values have no culture.
//
//   if (auto c = engine::Culture::Current()) country = c->name;   // "ar-SA"
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct CultureInfo {
    std::string name;    // language, then "-" and the region when there is one: "ar-SA", "de"
    std::string region;  // two upper-case letters, or empty for a culture without a region
};

class Culture {
public:
    // The culture a locale value names: "ar_SA.UTF-8" -> {"ar-SA", "SA"}; "de" -> {"de", ""};
    // none for "", "C", "POSIX" and what does not read as language[_REGION][.encoding][@variant].
    static std::optional<CultureInfo> FromLocale(std::string_view locale);
    // The culture of the given variables (LC_ALL, then LANG), through `getenv`.
    static std::optional<CultureInfo> FromEnvironment(const std::function<const char*(const char*)>& getenv);
    // The running system's culture, or the one set for tests.
    static std::optional<CultureInfo> Current();
    // Tests answer a culture of their own (as a locale value); Reset goes back to the system's.
    static void SetLocaleForTesting(std::string locale);
    static void Reset();
};

}  // namespace engine

/*
 * Derives a culture name and a region from a locale string. Current takes the override if one is
 * set; otherwise it hands the first non-empty environment variable to FromLocaleName and looks no
 * further, even when that value yields nothing.
 */
#include "game/Social/SystemCulture.h"

#include <cstdlib>

#include "game/Common/Util/PerRun.h"

namespace XQ::Social {

namespace {
std::optional<CultureInfo>& Override() {
    static Common::PerRun<std::optional<CultureInfo>> culture;
    return culture.get();
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

CultureInfo SystemCulture::FromLocaleName(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    const auto sep = locale.find_first_of("_-");
    std::string language(locale.substr(0, sep));
    // One character that is no letter rejects the whole name, so "e1_US" gives the invariant
    // culture. A bad region costs only the region: "zh_Hans_CN" leaves "Hans_CN", seven
    // characters, and gives {"zh", ""}.
    for (char c : language)
        if (!IsLetter(c)) return {};
    if (sep == std::string_view::npos) return {language, ""};
    const std::string_view region = locale.substr(sep + 1);
    if (region.size() != 2 || !IsLetter(region[0]) || !IsLetter(region[1])) return {language, ""};
    std::string code{Upper(region[0]), Upper(region[1])};
    return {language + "-" + code, code};
}

CultureInfo SystemCulture::Current() {
    if (Override()) return *Override();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return FromLocaleName(value);
    }
    return {};
}

void SystemCulture::SetOverride(std::optional<CultureInfo> culture) {
    Override() = std::move(culture);
}

}  // namespace XQ::Social

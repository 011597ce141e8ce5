/*
 * Turns a POSIX-style locale value into a culture name and region. Current picks the source, the
 * test override or else the environment, and both routes end in FromLocale, which does all the
 * parsing. The override is one function-local optional that a player-loop reset hook clears.
 */
#include "engine/platform/Culture.h"

#include <cstdlib>

#include "engine/core/PlayerLoop.h"

namespace engine {

namespace {

bool AllLetters(std::string_view s) {
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}
bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // Unlike AllLetters, an empty text fails here.
    return !s.empty();
}

std::optional<std::string>& TestLocale() {
    static std::optional<std::string> l;
    return l;
}

}  // namespace

std::optional<CultureInfo> Culture::FromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX") return std::nullopt;
    std::string_view lang = base, territory;
    // Both separators are read, so "ar_SA" and "ar-SA" give the same result; a separator with
    // nothing after it ("ar_") is malformed.
    if (auto sep = base.find_first_of("_-"); sep != std::string_view::npos) {
        lang = base.substr(0, sep);
        territory = base.substr(sep + 1);
        if (territory.empty()) return std::nullopt;
    }
    if (lang.size() < 2 || lang.size() > 3 || !AllLetters(lang)) return std::nullopt;
    CultureInfo c;
    // Setting bit 0x20 lowers an ASCII letter and clearing it raises one, which holds only because
    // AllLetters has already passed.
    for (char ch : lang) c.name += static_cast<char>(ch | 0x20);
    if (territory.empty()) return c;
    if (territory.size() == 2 && AllLetters(territory)) {
        for (char ch : territory) c.region += static_cast<char>(ch & ~0x20);
        c.name += "-" + c.region;
    } else if (territory.size() == 3 && AllDigits(territory)) {
        c.name += "-" + std::string(territory);  // a numeric area ("es_419") names no country
    } else {
        return std::nullopt;
    }
    return c;
}

std::optional<CultureInfo> Culture::FromEnvironment(const std::function<const char*(const char*)>& getenv) {
    for (const char* var : {"LC_ALL", "LANG"}) {
        const char* v = getenv ? getenv(var) : nullptr;
        // The first non-empty variable decides alone: LC_ALL="C" with LANG="de_DE" gives no
        // culture, because LANG is not consulted.
        if (v && *v) return FromLocale(v);
    }
    return std::nullopt;
}

std::optional<CultureInfo> Culture::Current() {
    if (TestLocale()) return FromLocale(*TestLocale());
    return FromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

void Culture::SetLocaleForTesting(std::string locale) {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        PlayerLoop::AddResetHook([] { Culture::Reset(); });
    }
    TestLocale() = std::move(locale);
}
void Culture::Reset() {
    TestLocale().reset();
}

}  // namespace engine

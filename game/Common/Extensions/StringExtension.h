#pragma once
// The game's Arabic text helpers over the engine's right-to-left shaping. Labels show Arabic
// through FixRtlLetters; stored and sent texts stay as typed.
#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace XQ::Common {

class StringExtension {
public:
    // Isolated presentation forms back to their base letters (35 pairs).
    static const std::map<char32_t, char32_t>& Letters();

    // Display form: shaped for right-to-left (diacritics dropped, Latin digits), then
    // FixLetters. A text with no right-to-left character comes back unchanged, so English
    // passed through here keeps its punctuation where it was.
    static std::string FixRtlLetters(std::string_view str);
    // Every isolated form in Letters replaced by its base letter; nothing else changes.
    static std::string FixLetters(std::string_view str);
    // Keeps 0-9, turns Arabic-Indic digits (U+0660-U+0669) into 0-9, drops everything else.
    static std::string ReplaceAllArabicDigits(std::string_view str);
    // How long ago `dateTime` (UTC) was: English, or shaped Arabic. "Now" is
    // UDateTime::NowTimestamp, which tests can fix.
    static std::string TimeAgo(std::chrono::system_clock::time_point dateTime, bool isArabic);
};

}  // namespace XQ::Common

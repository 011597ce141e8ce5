/*
 * Prepares Arabic text for labels, pulls plain digits out of a text and words the age of a moment
 * in English or Arabic. Display text goes through the engine's right-to-left shaping first and the
 * letter table second, since the table's keys are presentation forms, not the letters a player
 * types. TimeAgo completes its Arabic sentence, number included, before shaping it as the last
 * step. The one shared object is the constant letter table.
 */
#include "game/Common/Extensions/StringExtension.h"

#include <cstdint>

#include "engine/text/RtlText.h"
#include "engine/text/Utf8.h"
#include "game/Common/DataTypes/UDateTime.h"

namespace XQ::Common {

// Built on the first call and kept for the whole run, so callers may hold the reference. Initial,
// medial and final forms are not keys, so a lookup leaves them as they are.
const std::map<char32_t, char32_t>& StringExtension::Letters() {
    static const std::map<char32_t, char32_t> letters = {
        {U'\uFE8D', U'\u0627'}, {U'\uFE83', U'\u0623'}, {U'\uFE87', U'\u0625'}, {U'\uFE8F', U'\u0628'},
        {U'\uFE95', U'\u062A'}, {U'\uFE99', U'\u062B'}, {U'\uFE9D', U'\u062C'}, {U'\uFEA1', U'\u062D'},
        {U'\uFEA5', U'\u062E'}, {U'\uFEA9', U'\u062F'}, {U'\uFEAB', U'\u0630'}, {U'\uFEAD', U'\u0631'},
        {U'\uFEAF', U'\u0632'}, {U'\uFEB1', U'\u0633'}, {U'\uFEB5', U'\u0634'}, {U'\uFEB9', U'\u0635'},
        {U'\uFEBD', U'\u0636'}, {U'\uFEC1', U'\u0637'}, {U'\uFEC5', U'\u0638'}, {U'\uFEC9', U'\u0639'},
        {U'\uFECD', U'\u063A'}, {U'\uFED1', U'\u0641'}, {U'\uFED5', U'\u0642'}, {U'\uFED9', U'\u0643'},
        {U'\uFEDD', U'\u0644'}, {U'\uFEE1', U'\u0645'}, {U'\uFEE5', U'\u0646'}, {U'\uFEE9', U'\u0647'},
        {U'\uFEED', U'\u0648'}, {U'\uFE85', U'\u0624'}, {U'\uFEF1', U'\u064A'}, {U'\uFEEF', U'\u0649'},
        {U'\uFE89', U'\u0626'}, {U'\uFE93', U'\u0629'}, {U'\uFE80', U'\u0621'},
    };
    return letters;
}

std::string StringExtension::FixLetters(std::string_view str) {
    if (str.empty()) return {};
    const auto& letters = Letters();
    std::string out;
    // A key takes three bytes in UTF-8 and its base letter two, so valid text never outgrows this.
    out.reserve(str.size());
    for (char32_t c : engine::Utf8::Decode(str)) {
        auto it = letters.find(c);
        engine::Utf8::Append(out, it == letters.end() ? c : it->second);
    }
    return out;
}

std::string StringExtension::FixRtlLetters(std::string_view str) {
    if (str.empty()) return {};
    if (!engine::RtlText::HasRtlCharacters(str)) return std::string(str);
    return FixLetters(engine::RtlText::Fix(str, /*showDiacritics=*/false, /*arabicIndicDigits=*/false));
}

// Signs, separators and spaces go too: "-1.5" becomes "15". An Arabic-Indic digit is shifted down
// by 0x0630, so U+0665 becomes 0x35, the character '5'.
std::string StringExtension::ReplaceAllArabicDigits(std::string_view str) {
    std::string out;
    for (char32_t c : engine::Utf8::Decode(str)) {
        if (c >= U'0' && c <= U'9')
            out += static_cast<char>(c);
        else if (c >= 0x0660 && c <= 0x0669)
            out += static_cast<char>(c - 0x0630);
    }
    return out;
}

namespace {
std::string Format(std::string_view pattern, int64_t n) {
    std::string s(pattern);
    auto pos = s.find("{0}");
    if (pos != std::string::npos) s.replace(pos, 3, std::to_string(n));
    return s;
}
}  // namespace

std::string StringExtension::TimeAgo(std::chrono::system_clock::time_point dateTime, bool isArabic) {
    // Negative for a moment still ahead, which the first row below also words as "a few seconds
    // ago".
    const int64_t spanMs = UDateTime::NowTimestamp() - UDateTime(dateTime).Timestamp;
    constexpr int64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;
    // Minutes and hours are remainders, days the full count: 26 h gives hours 2 and days 1. Each
    // remainder is read only in the row where the larger units are still 0.
    const int64_t minutes = (spanMs / kMinute) % 60;
    const int64_t hours = (spanMs / kHour) % 24;
    const int64_t days = spanMs / kDay;
    auto ar = [](std::string s) { return FixRtlLetters(s); };

    if (spanMs <= 60 * kSecond) return isArabic ? ar("قبل ثواني") : "a few seconds ago";
    // Exactly 60 min and exactly 24 h go to the next row: their minutes or hours part is 0,
    // which would read "0 minutes ago".
    if (spanMs < 60 * kMinute) {
        // Arabic words one and two without a numeral, so both are picked out before the number is
        // filled in.
        if (isArabic) {
            if (minutes == 1) return ar("قبل دقيقة");
            if (minutes == 2) return ar("قبل دقيقتين");
            return ar(Format("قبل {0} دقائق", minutes));
        }
        return minutes < 2 ? "one minute ago" : Format("{0} minutes ago", minutes);
    }
    if (spanMs < 24 * kHour) {
        if (isArabic) {
            if (hours == 1) return ar("قبل ساعة");
            if (hours == 2) return ar("قبل ساعتين");
            return ar(Format("قبل  {0} ساعات", hours));
        }
        return hours < 2 ? "an hour ago" : Format("{0} hours ago", hours);
    }
    if (spanMs <= 30 * kDay) {
        if (isArabic) {
            if (days == 1) return ar("يوم أمس");
            if (days == 2) return ar("قبل يومين");
            return ar(Format("قبل  {0} أيام", days));
        }
        return days < 2 ? "yesterday" : Format("{0} days ago", days);
    }
    // Months are blocks of 30 days, so day 364 reads "12 months ago". Exactly 30 days stay in the
    // row above; one millisecond more lands here as "a month ago".
    if (days < 365) {
        if (isArabic) {
            if (days >= 30 && days <= 59) return ar("قبل شهر");
            if (days >= 60 && days <= 89) return ar("قبل شهرين");
            return ar(Format("قبل {0} أشهر", days / 30));
        }
        int64_t n = days / 30;
        return n < 2 ? "a month ago" : Format("{0} months ago", n);
    }
    if (isArabic) {
        if (days >= 365 && days <= 729) return ar("قبل سنة");
        if (days >= 730 && days <= 1094) return ar("قبل سنتين");
        return ar(Format("قبل {0} سنوات", days / 365));
    }
    // Years are blocks of 365 days, cut down: day 729 is still "a year ago", day 730 is "2 years
    // ago".
    int64_t n = days / 365;
    return n < 2 ? "a year ago" : Format("{0} years ago", n);
}

}  // namespace XQ::Common

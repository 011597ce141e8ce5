/*
 * Converts between a plate string and the named texts of one plate. A fixed table says which
 * fields each country stores, in what order, and which it shows. Reading splits the string, takes
 * its parts or the style's defaults, and passes them to setters that refuse an underscore and fill
 * the mirrored fields. Writing joins the stored fields behind the country number. The country is
 * settled when the object is made, and reading a string does not change it. The free functions
 * check a plate string without building a plate.
 */
#include "game/VehicleController/Customization/License-Plates/LicensePlateString.h"

#include <charconv>

#include "engine/text/RtlText.h"
#include "engine/text/Utf8.h"

namespace XQ::CarCustomization {

namespace {

// Empty parts are kept, because fields are read by position: "14_15__9" gives "14", "15", "" and
// "9". There is at least one part, even without a separator. The parts are views into the given
// text and must not outlive it.
std::vector<std::string_view> SplitPlate(std::string_view value) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = value.find('_', start);
        parts.push_back(value.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Rows are looked up by country number, so their order must follow the enum. Fields and Defaults
// need the same length, as they are read with one index. Each name in Fields must also be in
// Shown, because a plate holds texts for its shown fields only and a stored field missing there
// would be written out empty.
const std::array<LicenseStyle, kLicenseCountryCount>& Styles() {
    using C = LicenseCountry;
    static const std::array<LicenseStyle, kLicenseCountryCount> styles{{
        {C::XQ, "XQ", "LicenseBahrain", {"number"}, {"XQ"}, {"number"}, {0.235f, 0.17f, 0.16f}, true},
        {C::Jordan, "Jordan", "LicenseJordan", {"topNumber", "bottomNumber"}, {"1", "XQ"},
         {"topNumber", "bottomNumber"}, {0.24f, 0.19f, 0.19f}, false},
        {C::Bahrain, "Bahrain", "LicenseBahrain", {"number"}, {"XQ"}, {"number"}, {0.235f, 0.17f, 0.16f}, true},
        {C::Kuwait, "Kuwait", "LicenseKuwait", {"topNumber", "bottomNumber"}, {"1", "XQ"},
         {"topNumber", "bottomNumber"}, {0.24f, 0.17f, 0.16f}, false},
        {C::KSA, "KSA", "LicenseKSA", {"englishNumber", "englishLetter", "arabicNumber", "arabicLetter"},
         {"1234", "XQ", "1234", "\u0635\u0642"}, {"arabicNumber", "englishNumber", "arabicLetter", "englishLetter"},
         {0.089f, 0.082f, 0.082f}, false},
        {C::Oman, "Oman", "LicenseOman", {"englishNumber", "englishLetter"}, {"1111", "XQB"},
         {"englishNumber", "arabicLetter", "englishLetter"}, {0.184f, 0.25f, 0.17f}, false},
        {C::Qatar, "Qatar", "LicenseQatar", {"number"}, {"XQ"}, {"number"}, {0.261f, 0.19f, 0.16f}, true},
        {C::UAE_AbuDhabi, "UAE_AbuDhabi", "LicenseAbuDhabi", {"leftNumber", "rightNumber"}, {"1", "XQ"},
         {"leftNumber", "rightNumber"}, {0.205f, 0.25f, 0.195f}, false},
        {C::UAE_Dubai, "UAE_Dubai", "LicenseDubai", {"letter", "number"}, {"A", "XQ"}, {"letter", "number"},
         {0.19f, 0.28f, 0.18f}, true},
        {C::Iraq, "Iraq", "LicenseIraq", {"number"}, {"XQ"}, {"number"}, {0.23f, 0.36f, 0.172f}, true},
        {C::Egypt, "Egypt", "LicenseEgypt", {"englishNumber", "englishLetter"}, {"1111", "XQB"},
         {"arabicNumber", "englishNumber", "arabicLetter", "englishLetter"}, {0.24f, 0.17f, 0.16f}, false},
        {C::Libya, "Libya", "LicenseLibya", {"topNumber", "bottomNumber"}, {"1", "XQ"},
         {"topNumber", "bottomNumber"}, {0.26f, 0.17f, 0.16f}, false},
        {C::Sudan, "Sudan", "LicenseSudan", {"leftEnglishNumber", "rightEnglishNumber"}, {"1", "XQ"},
         {"leftArabicNumber", "leftEnglishNumber", "rightArabicNumber", "rightEnglishNumber"},
         {0.2f, 0.16f, 0.16f}, false},
        {C::Yemen, "Yemen", "LicenseYemen", {"leftEnglishNumber", "rightEnglishNumber"}, {"1", "XQ"},
         {"leftArabicNumber", "leftEnglishNumber", "rightArabicNumber", "rightEnglishNumber"},
         {0.26f, 0.17f, 0.16f}, false},
        {C::Turkey, "Turkey", "LicenseTurkey", {"leftNumber", "letter", "rightNumber"}, {"15", "GMT", "123"},
         {"leftNumber", "letter", "rightNumber"}, {0.19f, 0.28f, 0.18f}, true},
        {C::Palestine, "Palestine", "LicensePalestine", {"leftNumber", "rightNumber"}, {"XQB", "1"},
         {"leftNumber", "rightNumber"}, {0.18f, 0.3f, 0.195f}, false},
    }};
    return styles;
}

// Field returns a reference, so an unknown name needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

const LicenseStyle& GetLicenseStyle(LicenseCountry country) {
    int i = static_cast<int>(country);
    // A number outside the table gets style 0, so callers may cast an unchecked number.
    return Styles()[static_cast<size_t>(i >= 0 && i < kLicenseCountryCount ? i : 0)];
}

std::string LicenseResourcePath(LicenseCountry country) {
    return std::string("Licenses/") + GetLicenseStyle(country).Name;
}

std::optional<int> PlateCountryNumber(std::string_view plate) {
    // Without an underscore the whole string counts as the first part, so "7" alone gives country
    // 7.
    std::string_view first = plate.substr(0, plate.find('_'));
    if (first.empty() || first.size() > 2) return std::nullopt;
    int value = -1;
    auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), value);
    // The end check refuses trailing characters such as in "1x". "-1" does parse, and is refused
    // by the range check below; "05" is accepted as 5, while "16" is out of range.
    if (ec != std::errc() || end != first.data() + first.size()) return std::nullopt;
    if (value < 0 || value >= kLicenseCountryCount) return std::nullopt;
    return value;
}

std::string CheckedPlateString(std::string_view plate) {
    // Only the length and the country number are checked, not the field count: "3" passes here,
    // and a plate reading it later shows its style's defaults. Exactly 64 bytes still passes.
    if (plate.size() > kMaxPlateStringBytes || !PlateCountryNumber(plate)) return kDefaultPlateString;
    return std::string(plate);
}

std::string OmanArabicLetters(std::string_view englishLetters) {
    static const char32_t kTable[26] = {
        0x0627, 0x0628, 0, 0x062F, 0x0639, 0, 0x0642, 0x0647, 0, 0x062D, 0x0643, 0x0644, 0x0645,
        0x0646, 0, 0, 0, 0x0631, 0x0633, 0x0637, 0x0648, 0x0649, 0, 0x0635, 0, 0x0632};
    std::string out;
    for (char32_t c : engine::Utf8::Decode(englishLetters)) {
        char32_t upper = (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c;
        // Lower case is folded first, so "b" and "B" both read entry 1. An entry of 0, as for "C",
        // marks a letter without a counterpart and comes out as a space, so the result has one
        // character for each one read.
        char32_t mapped = (upper >= U'A' && upper <= U'Z') ? kTable[upper - U'A'] : 0;
        engine::Utf8::Append(out, mapped ? mapped : U' ');
    }
    return out;
}

LicensePlateFields::LicensePlateFields(LicenseCountry country) : country_(country) {
    if (static_cast<int>(country) < 0 || static_cast<int>(country) >= kLicenseCountryCount) {
        country_ = LicenseCountry::XQ;
    }
    // The entries must exist before SetLicensePlate runs, because SetField refuses names it does
    // not find. This is also the one place where fields_ grows, so references from Slot stay valid
    // while the object lives unchanged. The empty string then fills in the defaults.
    for (const char* name : Style().Shown) fields_.emplace_back(name, std::string());
    SetLicensePlate("");
}

std::string& LicensePlateFields::Slot(std::string_view field) {
    for (auto& [name, text] : fields_) {
        if (name == field) return text;
    }
    static std::string sink;  // unknown field names write nowhere visible
    // One sink serves all plates, so it is emptied on each miss to keep earlier text from showing
    // up.
    sink.clear();
    return sink;
}

const std::string& LicensePlateFields::Field(std::string_view field) const {
    for (const auto& [name, text] : fields_) {
        if (name == field) return text;
    }
    return kEmpty;
}

void LicensePlateFields::ClearAllFields() {
    for (auto& entry : fields_) entry.second.clear();
}

// Copies run one way, from the source field to the derived one, and write through Slot instead of
// SetField, so one mirror cannot set off another. A country or field without a case here leaves
// the other fields alone.
void LicensePlateFields::Mirror(std::string_view source) {
    const std::string value = Field(source);
    switch (country_) {
        case LicenseCountry::Egypt:
            if (source == "englishNumber") Slot("arabicNumber") = engine::RtlText::Fix(value, false, true);
            if (source == "englishLetter") Slot("arabicLetter") = value;
            break;
        case LicenseCountry::Oman:
            if (source == "englishLetter") Slot("arabicLetter") = OmanArabicLetters(value);
            break;
        case LicenseCountry::Sudan:
            // The Arabic field is the source, yet the plate string stores the English one, so
            // Sudan's stored numbers come from this line.
            if (source == "leftArabicNumber") Slot("leftEnglishNumber") = engine::RtlText::DigitsToLatin(value);
            if (source == "rightArabicNumber") Slot("rightEnglishNumber") = engine::RtlText::DigitsToLatin(value);
            break;
        case LicenseCountry::Yemen:
            if (source == "leftArabicNumber") Slot("leftEnglishNumber") = engine::RtlText::Fix(value, false, false);
            if (source == "rightArabicNumber") Slot("rightEnglishNumber") = engine::RtlText::Fix(value, false, false);
            break;
        default:
            break;
    }
}

bool LicensePlateFields::SetField(std::string_view field, std::string_view text) {
    if (text.find('_') != std::string_view::npos) return false;
    bool known = false;
    // Slot would quietly swallow a write to an unknown name, so the name is checked here and the
    // caller gets false.
    for (const auto& entry : fields_) known = known || entry.first == field;
    if (!known) return false;
    // A source written only when it differs, so a field's change event cannot loop.
    if (Field(field) != text) Slot(field) = std::string(text);
    // This runs even when the source text was unchanged, which brings the derived field back in
    // line if it was set on its own.
    Mirror(field);
    return true;
}

void LicensePlateFields::SetNumberValues(std::string_view englishNumbers) { SetField("englishNumber", englishNumbers); }
void LicensePlateFields::SetLetterValues(std::string_view englishLetters) { SetField("englishLetter", englishLetters); }

void LicensePlateFields::SetNumberValues(std::string_view englishNumbers, std::string_view arabicNumbers) {
    // Both texts are checked before either is written, so a refused pair leaves the old number
    // whole. The writes skip SetField and its own check.
    if (englishNumbers.find('_') != std::string_view::npos || arabicNumbers.find('_') != std::string_view::npos) return;
    Slot("englishNumber") = std::string(englishNumbers);
    Slot("arabicNumber") = engine::RtlText::Fix(arabicNumbers, false, true);
}

void LicensePlateFields::SetLetterValues(std::string_view englishLetters, std::string_view arabicLetters) {
    if (englishLetters.find('_') != std::string_view::npos || arabicLetters.find('_') != std::string_view::npos) return;
    Slot("englishLetter") = std::string(englishLetters);
    Slot("arabicLetter") = std::string(arabicLetters);
}

// Setting the Arabic field lets Mirror fill the English one, which is the field GetLicensePlate
// writes.
void LicensePlateFields::SetLeftNumberValues(std::string_view value) { SetField("leftArabicNumber", value); }
void LicensePlateFields::SetRightNumberValues(std::string_view value) { SetField("rightArabicNumber", value); }

void LicensePlateFields::SetLicensePlate(std::string_view value) {
    const LicenseStyle& style = Style();
    std::vector<std::string_view> parts = value.empty() ? std::vector<std::string_view>{} : SplitPlate(value);
    std::vector<std::string_view> texts;
    // It is all or nothing: Turkey needs four parts, so "14_15_GMT_123" gives 15, GMT and 123,
    // while "14_15_GMT" gives all three defaults and not just the missing one. The check also
    // keeps parts[i + 1] below within bounds.
    bool useParts = static_cast<int>(parts.size()) >= style.PartsNeeded();
    for (size_t i = 0; i < style.Fields.size(); ++i) {
        texts.push_back(useParts ? parts[i + 1] : std::string_view(style.Defaults[i]));
    }
    switch (country_) {
        case LicenseCountry::KSA:
            // The string holds English number, English letter, Arabic number, Arabic letter, so
            // the number pair is 0 and 2 and the letter pair 1 and 3.
            SetNumberValues(texts[0], texts[2]);
            SetLetterValues(texts[1], texts[3]);
            return;
        case LicenseCountry::Egypt:
            SetNumberValues(texts[0]);
            SetLetterValues(texts[1]);
            return;
        case LicenseCountry::Sudan:
        case LicenseCountry::Yemen:
            // The stored parts are named for the English fields but go in through the Arabic ones,
            // so that both are filled: "12_1_XQ" puts "1" in leftArabicNumber, and Mirror derives
            // leftEnglishNumber from it.
            SetLeftNumberValues(texts[0]);
            SetRightNumberValues(texts[1]);
            return;
        default:
            for (size_t i = 0; i < texts.size(); ++i) SetField(style.Fields[i], texts[i]);
            return;
    }
}

std::string LicensePlateFields::GetLicensePlate() const {
    std::string out = std::to_string(static_cast<int>(country_));
    for (const char* field : Style().Fields) {
        // The separator is written for empty fields too, so positions hold: a cleared Turkish
        // plate gives "14___", which splits into four parts and reads back as three empty texts
        // instead of the defaults.
        out += '_';
        out += Field(field);
    }
    return out;
}

}  // namespace XQ::CarCustomization

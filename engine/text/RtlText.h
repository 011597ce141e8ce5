#pragma once
// Right-to-left text for display. UI text draws characters as given, left to right, so
// Arabic goes through here first: letters become their joined presentation forms (with the
// lam-alef ligatures), and the text is put in visual order. Stored and sent texts stay as
// typed; only what a label shows is converted.
//
// A text with Arabic letters is in display form once they have all become presentation forms,
// and converting it again changes nothing more. A text of Arabic-Indic digits and neutrals
// alone looks the same before and after (only its order differs), so convert the stored text
// once, when it is shown, never a shown one.
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/Font.h"

namespace engine {

// How digits are shown.
enum class DigitForm {
    Latin,        // 0-9 (Arabic-Indic digits become Latin)
    ArabicIndic,  // U+0660-U+0669 (Latin digits become Arabic-Indic)
    Context,      // Arabic-Indic after Arabic letters, Latin after Latin ones; at the start the
                  // paragraph direction decides
};

struct RtlOptions {
    bool showDiacritics = false;  // harakat and other marks kept (else dropped)
    DigitForm digits = DigitForm::Latin;
    bool rtlContext = true;      // paragraph direction right to left (else left to right)
    bool autoDirection = false;  // paragraph direction from the first strong character
};

class RtlText {
public:
    // Shape for right-to-left display.
    static std::string Fix(std::string_view text, bool showDiacritics = false,
                           bool arabicIndicDigits = false);
    // The same with a chosen digit form and paragraph direction.
    static std::string Convert(std::string_view text, DigitForm digits, bool rtlContext = true,
                               bool showDiacritics = false);
    static std::string Convert(std::string_view text, const RtlOptions& options);
    // The conversion broken into lines that fit `width` pixels for the font, pixel size and
    // style, each in display order, first line first. Words longer than a line are split.
    static std::vector<std::string> ConvertWrappedLines(std::string_view text, float width, Font* font,
                                                        int size, FontStyle style, DigitForm digits,
                                                        bool rtlContext = true, bool showDiacritics = false);
    // The same lines joined with "\n".
    static std::string ConvertWrapped(std::string_view text, float width, Font* font, int size,
                                      FontStyle style, DigitForm digits, bool rtlContext = true,
                                      bool showDiacritics = false);
    // Whether a character belongs to a right-to-left script (Arabic, Hebrew and their kin,
    // presentation forms and Arabic-Indic digits included).
    static bool IsRtlCharacter(char32_t c);
    // Whether a text holds any right-to-left character.
    static bool HasRtlCharacters(std::string_view text);
    // Arabic conversion: letters joined into presentation forms in visual order, with the
    // paragraph direction taken from the text itself (a Latin name with an Arabic part stays
    // left to right).
    static std::string FixArabic(std::string_view text, bool showDiacritics = false,
                                 DigitForm digits = DigitForm::Latin);
    // Digits of any script (Arabic-Indic, Eastern Arabic-Indic) to 0-9; nothing else changes.
    static std::string DigitsToLatin(std::string_view text);
    // 0-9 to Arabic-Indic digits.
    static std::string DigitsToArabicIndic(std::string_view text);
};

}  // namespace engine

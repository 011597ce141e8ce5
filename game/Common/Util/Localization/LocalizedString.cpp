/*
 * Picks the entry of an Arabic/English pair that fits the stored language, asking LanguageSelector
 * anew on each read so a language change shows at the next call. Shaping is applied to copies, so
 * Text keeps the typed form.
 */
#include "game/Common/Util/Localization/LocalizedString.h"

#include "game/Common/Extensions/StringExtension.h"
#include "game/Common/Util/Localization/LanguageSelector.h"

namespace XQ {

std::string LocalizedString::GetValue() const {
    return At(LanguageSelector::SelectedLanguage() == LanguageSelector::Languages::Arabic ? 0 : 1);
}

std::string LocalizedString::GetValueFixed() const {
    if (LanguageSelector::SelectedLanguage() != LanguageSelector::Languages::Arabic) return At(1);
    return Common::StringExtension::FixRtlLetters(At(0));
}

std::vector<std::string> LocalizedString::GetAllFixed() const {
    std::vector<std::string> out = Text;
    // An empty list has no entry 0 to shape and is returned empty.
    if (!out.empty()) out[0] = Common::StringExtension::FixRtlLetters(out[0]);
    return out;
}

void LocalizedString::OnValidate() {
    if (Text.size() > 1) FixedArabic = Common::StringExtension::FixRtlLetters(Text[0]);
}

}  // namespace XQ

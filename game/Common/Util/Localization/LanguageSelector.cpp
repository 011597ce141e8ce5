/*
 * Makes one UI object follow the selected language, whose value 0 or 1 is the index into each pair
 * of objects, sprites or texts. Awake applies it once, then a subscription repeats UpdateLanguage
 * on each announced change. The remaining methods move text between the label and the stored pair
 * without touching the selected language.
 */
#include "game/Common/Util/Localization/LanguageSelector.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/text/RtlText.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace XQ {

namespace {
// Only the four left/right pairs the label toolkit has move; centred and bottom alignments stay.
engine::TextAnchor Mirror(engine::TextAnchor a, bool towardsRight) {
    using A = engine::TextAnchor;
    if (towardsRight) {
        if (a == A::UpperLeft) return A::UpperRight;
        if (a == A::MiddleLeft) return A::MiddleRight;
    } else {
        if (a == A::UpperRight) return A::UpperLeft;
        if (a == A::MiddleRight) return A::MiddleLeft;
    }
    return a;
}
}  // namespace

void LanguageSelector::Awake() {
    UpdateLanguage();
    if (SubscribeToLanguageChange)
        languageSubscription = engine::Subscription(OnLanguageChange, [this] { UpdateLanguage(); });
}

void LanguageSelector::OnDestroy() {
    languageSubscription.Reset();
}

void LanguageSelector::UpdateLanguage() {
    const int language = SelectedLanguageValue();
    // Other values leave the object untouched, which also keeps i and 1 - i inside the two-element
    // arrays.
    if (language != 0 && language != 1) return;
    const size_t i = static_cast<size_t>(language);
    const bool arabic = language == 0;
    // Looked up for each Type, since the font size below also applies to objects that switch
    // sprites or scene objects.
    engine::Text* label = GetComponent<engine::Text>();
    switch (Type) {
        case LanguageSelectionType::Objects:
            if (engine::GameObject* shown = SceneObjects[i].get()) shown->SetActive(true);
            if (engine::GameObject* hidden = SceneObjects[1 - i].get()) hidden->SetActive(false);
            break;
        case LanguageSelectionType::Sprites:
            if (auto* image = GetComponent<engine::Image>()) image->sprite = Sprites[i];
            break;
        case LanguageSelectionType::Text:
            if (!label) return;
            label->text = Text[i];
            // Sets a side instead of toggling, so repeated updates are harmless: UpperLeft turns
            // UpperRight for Arabic, stays so on a second call, and returns to UpperLeft for
            // English.
            if (ChangeAlignment) label->alignment = Mirror(label->alignment, arabic);
            break;
        case LanguageSelectionType::TextAlignmentOnly:
            if (!label) return;
            label->alignment = Mirror(label->alignment, arabic);
            break;
    }
    if (ChangeFontSize && label)
        label->fontSize = static_cast<int>(std::lround(arabic ? ArabicSize : EnglishSize));
}

void LanguageSelector::GetTextValue() {
    if (Text.empty()) return;
    // Fills the English slot whichever language is selected.
    if (auto* label = GetComponent<engine::Text>()) Text[1] = label->text;
}

void LanguageSelector::FixArabicText() {
    if (Text.empty()) return;
    // The shaped text replaces its source in Text[0].
    Text[0] = engine::RtlText::Fix(Text[0], /*showDiacritics=*/false, /*arabicIndicDigits=*/false);
}

void LanguageSelector::SwapTextValue() {
    if (Text.empty()) return;
    auto* label = GetComponent<engine::Text>();
    if (!label) return;
    // A label matching neither text gets the Arabic one first.
    label->text = label->text == Text[0] ? Text[1] : Text[0];
    // Compares after the swap, so the size belongs to the text now shown.
    if (ChangeFontSize)
        label->fontSize = static_cast<int>(std::lround(label->text == Text[0] ? ArabicSize : EnglishSize));
}

}  // namespace XQ

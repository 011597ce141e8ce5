/*
 * Prepares the window texts and puts them on their labels. Prepare turns typed text into display
 * text, while the setters take text that is already prepared and do no filtering or shaping
 * themselves.
 */
#include "game/VehicleController/Customization/GlassWritingContainer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/text/RtlText.h"
#include "engine/text/Utf8.h"
#include "engine/ui/RectTransform.h"
#include "game/Common/Extensions/StringExtension.h"
#include "game/Common/Util/ProfanityFilter.h"
#include "game/VehicleController/Customization/CustomDataCheck.h"

namespace XQ::CarCustomization {

void GlassWritingContainer::Awake() {
    for (engine::Text* label : {FrontGlassText.get(), RearGlassText.get()}) {
        if (label) label->supportRichText = false;
    }
}

std::string GlassWritingContainer::Prepare(const std::string& typed, engine::Text* label) {
    std::u32string chars = engine::Utf8::Decode(typed);
    // The cap counts decoded characters, not bytes, so a multi-byte letter is never cut in half.
    if (chars.size() > kMaxGlassTextChars) chars.resize(kMaxGlassTextChars);
    // Filtering comes before shaping, because shaping breaks lines and changes the letters, and
    // bad words would no longer match.
    std::string filtered = XQ::ProfanityFilter::ReplaceProfanity(engine::Utf8::Encode(chars));
    if (filtered.empty()) return filtered;
    // These stand in for the label's own width and font size when there is no label to measure.
    float width = 200.0f;
    int size = 14;
    engine::Font* font = nullptr;
    if (label) {
        if (auto* rect = label->rectTransform()) width = rect->rect().width;
        size = label->fontSize;
        font = label->font.get();
    }
    std::string wrapped = engine::RtlText::ConvertWrapped(filtered, width, font, size, engine::FontStyle::Normal,
                                                          engine::DigitForm::Context, true);
    return XQ::Common::StringExtension::FixLetters(wrapped);
}

void GlassWritingContainer::SetText(engine::Text* label, const std::string& text) {
    if (!label) return;
    label->supportRichText = false;
    if (engine::Transform* parent = label->transform()->parent()) parent->gameObject()->SetActive(!text.empty());
    label->text = text;
}

void GlassWritingContainer::SetColor(engine::Text* label, const engine::Color& color) {
    if (!label) return;
    label->color = color;
    // Switching off and on leaves the label enabled, even if it was disabled before.
    label->set_enabled(false);
    label->set_enabled(true);
}

}  // namespace XQ::CarCustomization

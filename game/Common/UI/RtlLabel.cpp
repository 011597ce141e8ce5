/*
 * Keeps the unshaped text in text_ and derives the label's text from it. A new text and a changed
 * rectangle width both end in Refresh, which starts from text_ again, so an already shaped string
 * is not shaped twice. Text set before Awake has found the label is only stored; a wrapping label
 * still shows it from LateUpdate, since shownWidth_ starts at -1.
 */
#include "game/Common/UI/RtlLabel.h"

#include "engine/text/RtlText.h"
#include "engine/ui/RectTransform.h"
#include "game/Common/Extensions/StringExtension.h"

namespace XQ::Common::UI {

std::string RtlLabel::DisplayForm(std::string_view text, engine::Text* label, bool wrap) {
    if (!engine::RtlText::HasRtlCharacters(text)) return std::string(text);
    auto* rt = label ? dynamic_cast<engine::RectTransform*>(label->transform()) : nullptr;
    engine::Font* font = label ? label->activeFont() : nullptr;
    // A width of 0 cannot be wrapped to, so the text becomes one paragraph until LateUpdate sees
    // another width.
    if (wrap && rt && font && rt->rect().width > 0.0f) {
        std::string lines = engine::RtlText::ConvertWrapped(text, rt->rect().width, font, label->fontSize,
                                                            label->fontStyle, engine::DigitForm::Latin, true);
        return StringExtension::FixLetters(lines);
    }
    return StringExtension::FixRtlLetters(text);
}

void RtlLabel::Awake() {
    label_ = GetComponent<engine::Text>();
}

void RtlLabel::set_text(std::string_view value) {
    text_ = std::string(value);
    Refresh();
}

void RtlLabel::Refresh() {
    engine::Text* label = label_.get();
    if (!label) return;
    auto* rt = dynamic_cast<engine::RectTransform*>(label->transform());
    shownWidth_ = rt ? rt->rect().width : 0.0f;
    label->text = DisplayForm(text_, label, WrapLines);
}

void RtlLabel::LateUpdate() {
    engine::Text* label = label_.get();
    if (!label || text_.empty() || !WrapLines) return;
    auto* rt = dynamic_cast<engine::RectTransform*>(label->transform());
    if (rt && rt->rect().width != shownWidth_) Refresh();
}

}  // namespace XQ::Common::UI

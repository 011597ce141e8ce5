/*
 * Mirrors an input field into a second label that carries the display form of its text. Awake
 * hooks the field's change and end-of-edit events and makes the copy; each event, and each
 * enabling of the object, goes through UpdateField, which starts Refresh. Refresh picks wrapped or
 * plain conversion and writes the result to the copy, never to the field.
 */
#include "game/Common/UI/ArabicInputField.h"

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/text/RtlText.h"
#include "engine/text/Utf8.h"
#include "game/Common/Extensions/StringExtension.h"
#include "game/Common/Util/ProfanityFilter.h"

namespace XQ::UI {

void ArabicInputField::Awake() {
    inputField = GetComponent<engine::InputField>();
    if (!inputField) return;
    // The listeners hold a reference they test on each call, so an event raised after this
    // component is gone does nothing.
    engine::Ref<ArabicInputField> self = this;
    auto refresh = [self](const std::string&) {
        if (self) self->UpdateField();
    };
    inputField->onValueChanged.Add(refresh);
    inputField->onEndEdit.Add(refresh);

    engine::Text* label = inputField->textComponent.get();
    if (!label) return;
    // The copy has to be made before the label turns transparent below, or it would inherit the
    // invisible colour.
    engine::GameObject* copy = engine::Instantiate(label->gameObject(), label->transform()->parent());
    PlaceHolder = copy->GetComponent<engine::Text>();
    // The player sees the copy; the field's own label stays, invisible.
    label->color = engine::Color(1, 1, 1, 0);
    multiLine = inputField->multiLine();
    textRectTransform = dynamic_cast<engine::RectTransform*>(label->transform());
}

void ArabicInputField::OnEnable() {
    UpdateField();
}

void ArabicInputField::UpdateField() {
    if (!inputField || !PlaceHolder) return;
    if (!gameObject()->activeInHierarchy()) {
        // This text is provisional: OnEnable refreshes again and replaces it with the converted
        // form.
        PlaceHolder->text = ProfanityFilter::ReplaceProfanity(inputField->text());
        return;
    }
    // Several may wait at once (one per keystroke); each reads the text when it resumes.
    StartCoroutine(Refresh());
}

engine::Coroutine ArabicInputField::Refresh() {
    co_await engine::WaitForEndOfFrame{};  // the field has applied the keystroke and its layout
    // Checked again because either object may have been destroyed during the wait.
    if (!inputField || !PlaceHolder) co_return;
    const std::string& text = inputField->text();
    std::string shown;
    std::u32string chars = engine::Utf8::Decode(text);
    engine::Text* label = inputField->textComponent.get();
    engine::Font* font = Font ? Font.get() : (label ? label->activeFont() : nullptr);
    // Only the first character decides: a multi-line text that opens with a Latin letter takes the
    // plain conversion, even with Arabic after it. A missing font or rectangle does the same, as
    // there is nothing to measure lines with.
    if (!chars.empty() && multiLine && engine::RtlText::IsRtlCharacter(chars.front()) && font &&
        textRectTransform) {
        shown = engine::RtlText::ConvertWrapped(text, textRectTransform->rect().width, font,
                                                label ? label->fontSize : PlaceHolder->fontSize,
                                                engine::FontStyle::Normal, engine::DigitForm::Latin, true);
    } else {
        shown = engine::RtlText::Convert(text, engine::DigitForm::Context, true);
    }
    PlaceHolder->text = Common::StringExtension::FixLetters(shown);
}

}  // namespace XQ::UI

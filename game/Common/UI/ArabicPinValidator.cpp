/*
 * Takes over the input field's typing rules while this component lives. Start saves the field's
 * settings, then installs its own and a per-character validator; OnDestroy writes the saved values
 * back.
 */
#include "game/Common/UI/ArabicPinValidator.h"

namespace XQ::UI {

char32_t ArabicPinValidator::ValidateChar(char32_t c) {
    if (c >= U'0' && c <= U'9') return c;
    // The two digit blocks lie 0x0630 apart: U+0665 becomes 0x35, which is '5'.
    if (c >= 0x0660 && c <= 0x0669) return c - 0x0630;
    return 0;
}

void ArabicPinValidator::Start() {
    InputField = GetComponent<engine::InputField>();
    if (!InputField) return;
    // Everything is saved before the first setter runs; later reads would return the overrides.
    PreviousLineType = InputField->lineType();
    PreviousInputType = InputField->inputType();
    PreviousKeyboardType = InputField->keyboardType();
    PreviousCharacterValidation = InputField->characterValidation();
    PreviousOnValidateInput = InputField->onValidateInput;
    InputField->set_contentType(engine::InputField::ContentType::Custom);
    InputField->set_lineType(engine::InputField::LineType::SingleLine);
    InputField->set_inputType(engine::InputField::InputType::Standard);
    InputField->set_keyboardType(engine::InputField::KeyboardType::Default);
    InputField->set_characterValidation(engine::InputField::CharacterValidation::None);
    InputField->onValidateInput = [](const std::string&, int, char32_t c) { return ValidateChar(c); };
    applied_ = true;
}

void ArabicPinValidator::OnDestroy() {
    // Until Start has finished, the Previous members hold only their defaults, and writing those
    // back would overwrite the field's real settings.
    if (!applied_ || !InputField) return;
    InputField->set_lineType(PreviousLineType);
    InputField->set_inputType(PreviousInputType);
    InputField->set_keyboardType(PreviousKeyboardType);
    InputField->set_characterValidation(PreviousCharacterValidation);
    InputField->onValidateInput = PreviousOnValidateInput;
}

}  // namespace XQ::UI

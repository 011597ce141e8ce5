#pragma once
// Makes the input field on the same object a digits-only field that also takes Arabic-Indic
// digits (turned into 0-9), for room PINs. The field's own settings come back when this goes.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
// Complete types for the input field's references first.
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace XQ::UI {

class ArabicPinValidator : public engine::Component {
public:
    ENGINE_COMPONENT(ArabicPinValidator)

    engine::Ref<engine::InputField> InputField;
    engine::InputField::LineType PreviousLineType = engine::InputField::LineType::SingleLine;
    engine::InputField::InputType PreviousInputType = engine::InputField::InputType::Standard;
    engine::InputField::KeyboardType PreviousKeyboardType = engine::InputField::KeyboardType::Default;
    engine::InputField::CharacterValidation PreviousCharacterValidation =
        engine::InputField::CharacterValidation::None;
    engine::InputField::ValidateInput PreviousOnValidateInput;

    // The character the field takes for `c`: itself for 0-9, the ASCII digit for U+0660-U+0669,
    // else 0 (refused).
    static char32_t ValidateChar(char32_t c);

    void Start() override;
    void OnDestroy() override;

private:
    bool applied_ = false;
};

}  // namespace XQ::UI

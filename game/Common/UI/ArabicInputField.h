#pragma once
// Shows what the player types into the input field on the same object in shaped right-to-left
// form. The field keeps the typed text (so whatever reads it reads it unshaped); a copy of its
// label shows the display form and the field's own label is made invisible.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/text/Font.h"
// Complete types for the input field's references first.
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace XQ::UI {

class ArabicInputField : public engine::Component {
public:
    ENGINE_COMPONENT(ArabicInputField)

    // Measures lines for word wrap (the label's font when unset).
    std::shared_ptr<engine::Font> Font;
    // The label that shows the shaped text: made at creation from the field's own label.
    engine::Ref<engine::Text> PlaceHolder;
    ENGINE_FIELDS(Font)

    // Refreshes PlaceHolder from the field's text at the end of this frame (at once, masked
    // and unshaped, while the object is inactive).
    void UpdateField();

    void Awake() override;
    void OnEnable() override;

private:
    engine::Coroutine Refresh();

    engine::Ref<engine::InputField> inputField;
    bool multiLine = false;
    engine::Ref<engine::RectTransform> textRectTransform;
};

}  // namespace XQ::UI

#pragma once
// A label that shapes its own text: it keeps the text as given (unshaped) and shows it on the
// text component of the same object in display form, Arabic joined right to left and broken
// into lines that fit the rectangle before it is put in visual order. Texts without a
// right-to-left character are shown as they are.
//
//   label->set_text(XQ::Translation::Get("error-msg"));
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"

namespace XQ::Common::UI {

class RtlLabel : public engine::Component {
    ENGINE_COMPONENT(RtlLabel)
public:
    // Break into lines at the rectangle's width (else one paragraph).
    bool WrapLines = true;
    ENGINE_FIELDS(WrapLines)

    const std::string& text() const { return text_; }
    void set_text(std::string_view value);
    // The display form for a label (a free helper for code that fills labels itself).
    static std::string DisplayForm(std::string_view text, engine::Text* label, bool wrap);

    void Awake() override;
    // Lines are broken again when the rectangle's width changed.
    void LateUpdate() override;

private:
    void Refresh();

    engine::Ref<engine::Text> label_;
    std::string text_;
    float shownWidth_ = -1.0f;
};

}  // namespace XQ::Common::UI

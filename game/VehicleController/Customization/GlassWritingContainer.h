#pragma once
// The two window texts of a car, on world-space labels. Texts come from other players, so the
// labels never read markup and take at most kMaxGlassTextChars characters before shaping.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/ui/Text.h"

namespace XQ::CarCustomization {

class GlassWritingContainer : public engine::Component {
    ENGINE_COMPONENT(GlassWritingContainer)
public:
    engine::Ref<engine::Text> FrontGlassText;
    engine::Ref<engine::Text> RearGlassText;
    ENGINE_FIELDS(FrontGlassText, RearGlassText)

    // A prepared (filtered and shaped) text; the label's parent shows only while there is one.
    void SetFrontText(const std::string& text) { SetText(FrontGlassText.get(), text); }
    void SetRearText(const std::string& text) { SetText(RearGlassText.get(), text); }
    void SetFrontColor(const engine::Color& color) { SetColor(FrontGlassText.get(), color); }
    void SetRearColor(const engine::Color& color) { SetColor(RearGlassText.get(), color); }

    // The window-text pipeline: the typed text cut to its cap, bad words replaced, broken into
    // lines that fit the label and shaped right to left.
    static std::string Prepare(const std::string& typed, engine::Text* label);

    void Awake() override;

private:
    static void SetText(engine::Text* label, const std::string& text);
    static void SetColor(engine::Text* label, const engine::Color& color);
};

}  // namespace XQ::CarCustomization

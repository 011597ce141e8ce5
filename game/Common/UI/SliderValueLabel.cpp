/*
 * Start writes the slider's current value into the label, then a listener rewrites it on each
 * change.
 */
#include "game/Common/UI/SliderValueLabel.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
// Complete types for the slider's references first.
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace XQ::UI {

std::string SliderValueLabel::FormatValue(float value) {
    char buf[64];
    // to_chars ignores the locale, so the separator stays a point; if it fails, the text is empty.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

void SliderValueLabel::Start() {
    auto* slider = GetComponent<engine::Slider>();
    if (!Label) {
        engine::Log::Error("[SliderValueLabel] (" + gameObject()->name() + ") Label text is missing.");
        return;
    }
    if (!slider) return;
    Label->text = FormatValue(slider->value());
    // The listener holds its own reference to the label and not this component, and skips the
    // write once the label is gone.
    engine::Ref<engine::Text> label = Label.get();
    slider->onValueChanged.Add([label](float v) {
        if (label) label->text = FormatValue(v);
    });
}

}  // namespace XQ::UI

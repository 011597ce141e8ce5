#pragma once
// Shows the value of the slider on the same object in a label ("0.5", point as separator).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"

namespace XQ::UI {

class SliderValueLabel : public engine::Component {
public:
    ENGINE_COMPONENT(SliderValueLabel)

    engine::Ref<engine::Text> Label;
    ENGINE_FIELDS(Label)

    // Shortest text that reads back as the same float, "." as separator.
    static std::string FormatValue(float value);

    void Start() override;
};

}  // namespace XQ::UI

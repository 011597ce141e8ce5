#pragma once
// Shows a slider's value with one decimal in a text label.
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

class TorvaCarUISliderTextReader : public engine::Component {
    ENGINE_COMPONENT(TorvaCarUISliderTextReader)
public:
    engine::Ref<engine::Slider> slider;  // own object or parents when empty
    engine::Ref<engine::Text> text;      // own object or children when empty
    ENGINE_FIELDS(slider, text)

    void Awake() override;
    void Update() override;
};

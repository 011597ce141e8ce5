#pragma once
// Makes an opaque colour from three UI sliders (red, green, blue), every frame.
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

class TorvaCarColorPickerBySliders : public engine::Component {
    ENGINE_COMPONENT(TorvaCarColorPickerBySliders)
public:
    engine::Color color = engine::Color::white();
    engine::Ref<engine::Slider> redSlider;
    engine::Ref<engine::Slider> greenSlider;
    engine::Ref<engine::Slider> blueSlider;
    ENGINE_FIELDS(color, redSlider, greenSlider, blueSlider)

    void Update() override;
};

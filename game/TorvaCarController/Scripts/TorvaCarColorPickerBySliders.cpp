/*
 * Copies slider values unscaled into their channels and sets alpha back to 1 each frame, whatever
 * it was before.
 */
#include "game/TorvaCarController/Scripts/TorvaCarColorPickerBySliders.h"

void TorvaCarColorPickerBySliders::Update() {
    // A missing slider keeps its channel.
    if (engine::Slider* s = redSlider.get()) color.r = s->value();
    if (engine::Slider* s = greenSlider.get()) color.g = s->value();
    if (engine::Slider* s = blueSlider.get()) color.b = s->value();
    color.a = 1.0f;
}

/*
 * Copies a slider's value into a label every frame.
 */
#include "game/TorvaCarController/Scripts/TorvaCarUISliderTextReader.h"

#include <cstdio>

void TorvaCarUISliderTextReader::Awake() {
    // References set beforehand are kept; only empty ones are searched for.
    if (!slider) slider = GetComponentInParent<engine::Slider>();
    if (!text) text = GetComponentInChildren<engine::Text>();
}

void TorvaCarUISliderTextReader::Update() {
    engine::Slider* s = slider.get();
    engine::Text* t = text.get();
    if (!s || !t) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(s->value()));
    // Written only on change, so an unchanged value does not touch the label.
    if (t->text != buf) t->text = buf;
}

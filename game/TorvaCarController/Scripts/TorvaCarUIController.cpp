/*
 * Turns presses on a button or slider into one value from 0 to 1. The pointer handlers only set a
 * flag; LateUpdate turns it into the value and publishes it each frame.
 */
#include "game/TorvaCarController/Scripts/TorvaCarUIController.h"

#include "engine/core/Time.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Mathf.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

float TorvaCarUIController::sensitivity() const {
    TorvaCarSettings* s = TorvaCarSettings::Instance();
    return s ? s->UIButtonSensitivity : 10.0f;
}

float TorvaCarUIController::gravity() const {
    TorvaCarSettings* s = TorvaCarSettings::Instance();
    return s ? s->UIButtonGravity : 10.0f;
}

void TorvaCarUIController::Awake() {
    button = GetComponent<engine::Button>();
    slider = GetComponent<engine::Slider>();
}

void TorvaCarUIController::OnPointerDown(engine::PointerEventData&) {
    pressing = true;
}
void TorvaCarUIController::OnPointerUp(engine::PointerEventData&) {
    pressing = false;
}

void TorvaCarUIController::LateUpdate() {
    float dt = engine::Time::deltaTime();
    // Clearing the press as well means that a control made interactable again needs a new press.
    if (engine::Button* b = button.get(); b && !b->interactable()) {
        pressing = false;
        input = 0.0f;
    } else if (engine::Slider* s = slider.get(); s && !s->interactable()) {
        pressing = false;
        input = 0.0f;
        s->set_value(0.0f);
    } else if (engine::Slider* sl = slider.get()) {
        input = pressing ? sl->value() : 0.0f;
        // The slider gets the value before clamping: on a 0 to 5 slider held at 3 the handle stays
        // at 3 while input becomes 1.
        sl->set_value(input);
        input = engine::Mathf::Clamp01(input);
    } else {
        // At the default rate of 10 and a frame of 0.02 the step is 0.2, so full input takes five
        // frames.
        input += (pressing ? sensitivity() : -gravity()) * dt;
        input = engine::Mathf::Clamp01(input);
    }
    Publish();
}

// LateUpdate does not run while disabled, so the zero is published here; otherwise the axis would
// keep its last value.
void TorvaCarUIController::OnDisable() {
    input = 0.0f;
    pressing = false;
    Publish();
}

void TorvaCarUIController::Publish() {
    if (!touchAxisName.empty()) engine::TouchControls::SetAxis(touchAxisName, input);
}

#pragma once
// An on-screen pedal or button: `input` ramps up while held and falls back when released (a
// button), or follows its slider while held and springs back to 0 when released (a slider
// pedal). A control that is not interactable outputs 0. When `touchAxisName` is set the output
// is also published as that on-screen axis (engine::TouchControls) for whichever input reader
// wants it.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

class TorvaCarUIController : public engine::Component,
                             public engine::IPointerDownHandler,
                             public engine::IPointerUpHandler {
    ENGINE_COMPONENT(TorvaCarUIController)
public:
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Slider> slider;
    float input = 0.0f;  // 0..1 after each frame step
    bool pressing = false;
    std::string touchAxisName;
    ENGINE_FIELDS(touchAxisName)

    // The settings' ramp rates (10 a second each without settings).
    float sensitivity() const;
    float gravity() const;

    void OnPress(bool isPressed) { pressing = isPressed; }
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Publish();
};

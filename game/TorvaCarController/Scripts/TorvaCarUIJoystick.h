#pragma once
// An on-screen joystick: dragging moves the knob within the circular background and sets
// `inputVector` (length at most 1); releasing recentres it. When `touchAxisName` is set the two
// outputs are also published as the on-screen axes <name>-X and <name>-Y.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

class TorvaCarUIJoystick : public engine::Component,
                           public engine::IDragHandler,
                           public engine::IPointerUpHandler,
                           public engine::IPointerDownHandler {
    ENGINE_COMPONENT(TorvaCarUIJoystick)
public:
    engine::Ref<engine::RectTransform> backgroundSprite;  // half its size delta's x is the radius
    engine::Ref<engine::RectTransform> handleSprite;
    engine::Vector2 inputVector;
    engine::Vector2 joystickPosition;  // the background's centre on the screen, taken at start
    // The camera of a canvas drawn through one; none for a screen overlay.
    engine::Ref<engine::Camera> _refCam;
    std::string touchAxisName;
    ENGINE_FIELDS(backgroundSprite, handleSprite, _refCam, touchAxisName)

    float inputHorizontal() const { return inputVector.x; }
    float inputVertical() const { return inputVector.y; }

    void OnDrag(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData&) override {}

    void Start() override;
    void OnDisable() override;

private:
    void Recentre();
    void Publish();
};

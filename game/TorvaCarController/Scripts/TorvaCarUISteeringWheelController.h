#pragma once
// An on-screen steering wheel: an image the player turns with a finger. The angle grows with
// the finger's turn about the wheel's centre (touches within the dead zone do not turn it), is
// held within +/- steeringWheelMaximumsteerAngle, and returns to 0 when released. `input` is
// the angle over the maximum in steps of 0.01. The image shows only while the vehicle settings
// select the steering-wheel controls. When `touchAxisName` is set the output is also published
// as that on-screen axis.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector2.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

class TorvaCarUISteeringWheelController : public engine::Component {
    ENGINE_COMPONENT(TorvaCarUISteeringWheelController)
public:
    engine::Ref<engine::GameObject> steeringWheelObject;
    engine::Ref<engine::Image> steeringWheelTexture;
    float input = 0.0f;
    float steeringWheelAngle = 0.0f;  // degrees, positive clockwise
    float steeringWheelMaximumsteerAngle = 270.0f;
    float steeringWheelResetPosSpeed = 20.0f;
    float steeringWheelCenterDeadZoneRadius = 5.0f;  // screen units
    engine::Ref<engine::RectTransform> steeringWheelRect;
    engine::Ref<engine::CanvasGroup> steeringWheelCanvasGroup;
    float steeringWheelTempAngle = 0.0f;
    float steeringWheelNewAngle = 0.0f;
    bool steeringWheelPressed = false;
    engine::Vector2 steeringWheelCenter;
    engine::Vector2 steeringWheelTouchPos;
    engine::Ref<engine::EventTrigger> eventTrigger;
    std::string touchAxisName;
    ENGINE_FIELDS(steeringWheelMaximumsteerAngle, steeringWheelResetPosSpeed,
                  steeringWheelCenterDeadZoneRadius, touchAxisName)

    void SteeringWheelInit();
    void SteeringWheelEventsInit();
    void SteeringWheelControlling();
    float GetSteeringWheelInput() const;
    bool IsPressed() const { return steeringWheelPressed; }
    // Unsigned angle (0..180 degrees) between the screen's up and the line from the centre to
    // `touch`.
    float TouchAngle(engine::Vector2 touch) const;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    engine::Vector2 MeasureCenter() const;
    void Publish();
};

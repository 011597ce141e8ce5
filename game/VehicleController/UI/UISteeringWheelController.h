#pragma once
// The on-screen steering wheel: a wheel image the player turns with one finger, up to 270
// degrees each way. It springs back by 20 degrees a frame when released and gives a steering
// value from -1 to 1 in steps of 0.01, which the player's car adds to its steering input.
// The wheel lives on a screen-overlay canvas, where its centre and the pointer are both in
// screen pixels.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/math/Vector2.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

class UISteeringWheelController : public engine::Component {
    ENGINE_COMPONENT(UISteeringWheelController)
public:
    float Input = 0.0f;               // -1 full left .. 1 full right
    float SteeringWheelAngle = 0.0f;  // degrees, positive clockwise
    float SteeringWheelCenterDeadZoneRadius = 5.0f;
    float SteeringWheelMaximumSteerAngle = 270.0f;
    float SteeringWheelResetPosSpeed = 20.0f;  // degrees per frame
    ENGINE_FIELDS(SteeringWheelCenterDeadZoneRadius, SteeringWheelMaximumSteerAngle, SteeringWheelResetPosSpeed)

    engine::Ref<engine::GameObject> steeringWheelObject;
    engine::Ref<engine::Image> steeringWheelTexture;
    engine::Ref<engine::RectTransform> steeringWheelRect;
    float steeringWheelTempAngle = 0.0f;
    float steeringWheelNewAngle = 0.0f;
    bool steeringWheelPressed = false;
    engine::Vector2 steeringWheelCenter;
    engine::Vector2 steeringWheelTouchPos;
    engine::Ref<engine::EventTrigger> eventTrigger;

    // The angle over the maximum in hundredths, halves to the even neighbour.
    float GetSteeringWheelInput() const;
    bool IsSteeringWheelPressed() const { return steeringWheelPressed; }
    // Unsigned angle in degrees (0..180) between the screen's up and `p` - the centre.
    float TouchAngle(engine::Vector2 p) const;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Initialise();
    void Turn();
};

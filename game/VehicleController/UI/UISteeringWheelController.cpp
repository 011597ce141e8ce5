/*
 * Turns finger movement around an on-screen wheel into an angle and a steering value. The event
 * listeners only note whether the wheel is held and where the finger is; each frame Update() sets
 * the wheel up if needed, lets Turn() change the angle and the image, and then derives Input from
 * that angle. Turn() must come before GetSteeringWheelInput(), or the value would lag a frame
 * behind.
 */
#include "game/VehicleController/UI/UISteeringWheelController.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

void UISteeringWheelController::Awake() {
    steeringWheelTexture = GetComponent<engine::Image>();
}

void UISteeringWheelController::Initialise() {
    engine::Image* image = steeringWheelTexture.get();
    steeringWheelObject = image->gameObject();
    steeringWheelRect = image->rectTransform();
    // The centre is read once, so the listeners and TouchAngle() rely on the wheel staying where
    // it was at setup.
    const engine::Vector3 at = steeringWheelRect->position();
    steeringWheelCenter = engine::Vector2(at.x, at.y);
    eventTrigger = steeringWheelObject->GetComponent<engine::EventTrigger>();
    if (!eventTrigger) eventTrigger = steeringWheelObject->AddComponent<engine::EventTrigger>();
    // The listeners hold a Ref and test it, so an event that arrives after this component is gone
    // does nothing.
    engine::Ref<UISteeringWheelController> self(this);
    eventTrigger->AddListener(engine::EventTriggerType::PointerDown, [self](engine::PointerEventData& e) {
        UISteeringWheelController* w = self.get();
        if (!w) return;
        e.Use();
        w->steeringWheelPressed = true;
        w->steeringWheelTouchPos = e.position;
        // Start from the finger's present angle: only later movement turns the wheel, and a press
        // by itself adds nothing.
        w->steeringWheelTempAngle = w->TouchAngle(e.position);
    });
    eventTrigger->AddListener(engine::EventTriggerType::Drag, [self](engine::PointerEventData& e) {
        UISteeringWheelController* w = self.get();
        if (!w) return;
        e.Use();
        w->steeringWheelTouchPos = e.position;
    });
    eventTrigger->AddListener(engine::EventTriggerType::EndDrag, [self](engine::PointerEventData&) {
        if (UISteeringWheelController* w = self.get()) w->steeringWheelPressed = false;
    });
    // A tap ends no drag: without this the wheel would stay held and the car keep steering.
    eventTrigger->AddListener(engine::EventTriggerType::PointerUp, [self](engine::PointerEventData&) {
        if (UISteeringWheelController* w = self.get()) w->steeringWheelPressed = false;
    });
}

float UISteeringWheelController::TouchAngle(engine::Vector2 p) const {
    const engine::Vector2 up(0.0f, 1.0f);
    const engine::Vector2 v = p - steeringWheelCenter;
    const float lengths = v.magnitude();  // |up| is 1
    if (lengths < 1e-15f) return 0.0f;
    const float c = engine::Mathf::Clamp(engine::Vector2::Dot(up, v) / lengths, -1.0f, 1.0f);
    return std::acos(c) * engine::Mathf::Rad2Deg;
}

void UISteeringWheelController::Update() {
    if (!steeringWheelRect && steeringWheelTexture) Initialise();
    Turn();
    Input = GetSteeringWheelInput();
}

void UISteeringWheelController::Turn() {
    engine::RectTransform* rect = steeringWheelRect.get();
    if (!rect) {
        if (engine::GameObject* wheel = steeringWheelObject.get()) wheel->SetActive(false);
        return;
    }
    if (engine::GameObject* wheel = steeringWheelObject.get(); wheel && !wheel->activeSelf()) wheel->SetActive(true);
    if (steeringWheelPressed) {
        steeringWheelNewAngle = TouchAngle(steeringWheelTouchPos);
        if (engine::Vector2::Distance(steeringWheelTouchPos, steeringWheelCenter) >
            SteeringWheelCenterDeadZoneRadius) {
            const float delta = steeringWheelNewAngle - steeringWheelTempAngle;
            // TouchAngle() has no sign. Clockwise movement makes it grow on the right half and
            // shrink on the left, hence the flip: 30 to 50 on the right and 50 to 30 on the left
            // both add 20.
            SteeringWheelAngle += steeringWheelTouchPos.x > steeringWheelCenter.x ? delta : -delta;
        }
        SteeringWheelAngle = engine::Mathf::Clamp(SteeringWheelAngle, -SteeringWheelMaximumSteerAngle,
                                                  SteeringWheelMaximumSteerAngle);
        // Kept up to date inside the dead zone too, so that leaving it causes no jump.
        steeringWheelTempAngle = steeringWheelNewAngle;
    } else if (!engine::Mathf::Approximately(SteeringWheelAngle, 0.0f)) {
        // With a step of 20, a wheel let go at 50 goes to 30, 10 and then 0.
        if (std::fabs(SteeringWheelAngle) < SteeringWheelResetPosSpeed) {
            SteeringWheelAngle = 0.0f;
            return;  // the image follows next frame
        }
        SteeringWheelAngle = engine::Mathf::MoveTowards(SteeringWheelAngle, 0.0f, SteeringWheelResetPosSpeed);
    }
    rect->set_rotation(engine::Quaternion::Euler(0.0f, 0.0f, -SteeringWheelAngle));
}

float UISteeringWheelController::GetSteeringWheelInput() const {
    if (SteeringWheelMaximumSteerAngle == 0.0f) return 0.0f;
    return std::nearbyint(SteeringWheelAngle / SteeringWheelMaximumSteerAngle * 100.0f) / 100.0f;
}

void UISteeringWheelController::OnDisable() {
    // A disabled wheel gets no Update(), so a held state or an old Input would otherwise stick.
    steeringWheelPressed = false;
    Input = 0.0f;
}

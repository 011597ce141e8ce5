/*
 * Turns a finger's movement round a wheel image into a steering value. Awake finds the image and
 * registers pointer listeners, which only record the touch and the pressed state. LateUpdate then
 * does the work in a fixed order: it updates the angle from that state, derives the input from the
 * angle and publishes it.
 */
#include "game/TorvaCarController/Scripts/TorvaCarUISteeringWheelController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

namespace {

// Without settings the wheel counts as not selected.
bool SteeringWheelSelected() {
    TorvaCarSettings* s = TorvaCarSettings::Instance();
    return s && s->mobileController == TorvaCarSettings::MobileController::SteeringWheel;
}

}  // namespace

void TorvaCarUISteeringWheelController::Awake() {
    SteeringWheelInit();
}

void TorvaCarUISteeringWheelController::SteeringWheelInit() {
    steeringWheelTexture = GetComponent<engine::Image>();
    engine::Image* image = steeringWheelTexture.get();
    if (!image) {
        if (!steeringWheelRect)
            engine::Log::Warning("[TorvaCarUISteeringWheelController] : no wheel image on " +
                                 gameObject()->name());
        return;
    }
    // The object and rectangle must be stored first: measuring the centre needs the rectangle, and
    // registering the listeners needs the object.
    steeringWheelObject = image->gameObject();
    steeringWheelRect = image->rectTransform();
    steeringWheelCanvasGroup = image->GetComponent<engine::CanvasGroup>();
    steeringWheelCenter = MeasureCenter();
    SteeringWheelEventsInit();
}

// Without a rectangle the centre measured earlier is returned, so the caller can assign the result
// in either case.
engine::Vector2 TorvaCarUISteeringWheelController::MeasureCenter() const {
    engine::RectTransform* rect = steeringWheelRect.get();
    return rect ? rect->LocalPointToScreenPoint(engine::Vector2::zero()) : steeringWheelCenter;
}

// Meant to run once per wheel, since each call adds another set of listeners to the same trigger.
void TorvaCarUISteeringWheelController::SteeringWheelEventsInit() {
    engine::GameObject* wheel = steeringWheelObject.get();
    if (!wheel) return;
    eventTrigger = wheel->GetComponent<engine::EventTrigger>();
    if (!eventTrigger) eventTrigger = wheel->AddComponent<engine::EventTrigger>();
    // The listeners hold a reference and not a bare pointer, and test it on each event, because
    // the trigger may outlive this component.
    engine::Ref<TorvaCarUISteeringWheelController> self(this);
    eventTrigger->AddListener(engine::EventTriggerType::PointerDown, [self](engine::PointerEventData& e) {
        TorvaCarUISteeringWheelController* c = self.get();
        if (!c) return;
        e.Use();
        // Measured at each press, so a wheel moved by the layout still turns about its centre.
        c->steeringWheelCenter = c->MeasureCenter();
        c->steeringWheelPressed = true;
        c->steeringWheelTouchPos = e.position;
        // Starting from the finger's own angle makes the first change 0, so the wheel does not
        // jump to where it was touched.
        c->steeringWheelTempAngle = c->TouchAngle(e.position);
    });
    eventTrigger->AddListener(engine::EventTriggerType::Drag, [self](engine::PointerEventData& e) {
        TorvaCarUISteeringWheelController* c = self.get();
        if (!c) return;
        e.Use();
        // Only the position is kept. Several drag events in one frame therefore count as one move,
        // to the last position.
        c->steeringWheelTouchPos = e.position;
    });
    eventTrigger->AddListener(engine::EventTriggerType::EndDrag, [self](engine::PointerEventData&) {
        if (TorvaCarUISteeringWheelController* c = self.get()) c->steeringWheelPressed = false;
    });
    // A tap (down and up with no drag) ends no drag: the release lets the wheel go too.
    eventTrigger->AddListener(engine::EventTriggerType::PointerUp, [self](engine::PointerEventData&) {
        if (TorvaCarUISteeringWheelController* c = self.get()) c->steeringWheelPressed = false;
    });
}

// A touch straight above the centre gives 0, one to the right or to the left gives 90, and one
// below gives 180. The side is lost here, so the caller has to work it out from the x coordinates.
float TorvaCarUISteeringWheelController::TouchAngle(engine::Vector2 touch) const {
    engine::Vector2 up(0.0f, 1.0f);
    engine::Vector2 v = touch - steeringWheelCenter;
    float lengths = up.magnitude() * v.magnitude();
    if (lengths < 1e-15f) return 0.0f;
    // Rounding can push the quotient slightly past 1, where the arc cosine is undefined, hence the
    // clamp.
    float c = engine::Mathf::Clamp(engine::Vector2::Dot(up, v) / lengths, -1.0f, 1.0f);
    return engine::Mathf::Acos(c) * 57.29578f;
}

void TorvaCarUISteeringWheelController::LateUpdate() {
    if (!SteeringWheelSelected()) return;
    SteeringWheelControlling();
    input = GetSteeringWheelInput();
    Publish();
}

void TorvaCarUISteeringWheelController::SteeringWheelControlling() {
    engine::RectTransform* rect = steeringWheelRect.get();
    if (!steeringWheelCanvasGroup || !rect || !SteeringWheelSelected()) {
        if (engine::GameObject* wheel = steeringWheelObject.get()) wheel->SetActive(false);
        return;
    }
    if (engine::GameObject* wheel = steeringWheelObject.get(); wheel && !wheel->activeSelf())
        wheel->SetActive(true);
    float limit = steeringWheelMaximumsteerAngle;
    if (steeringWheelPressed) {
        steeringWheelNewAngle = TouchAngle(steeringWheelTouchPos);
        if (engine::Vector2::Distance(steeringWheelTouchPos, steeringWheelCenter) >
            steeringWheelCenterDeadZoneRadius) {
            float change = steeringWheelNewAngle - steeringWheelTempAngle;
            // The unsigned angle grows clockwise on the right half and shrinks clockwise on the
            // left. Going from 30 to 50 on the right adds 20; going from 150 to 130 on the left is
            // a change of -20, which is subtracted and also adds 20.
            if (steeringWheelTouchPos.x > steeringWheelCenter.x)
                steeringWheelAngle += change;
            else
                steeringWheelAngle -= change;
        }
        // Turning past the limit is not stored up, so the wheel answers at once when the finger
        // turns back.
        steeringWheelAngle = engine::Mathf::Clamp(steeringWheelAngle, -limit, limit);
        // Updated inside the dead zone as well, so a finger leaving it does not apply the whole
        // turn made there in one jump.
        steeringWheelTempAngle = steeringWheelNewAngle;
    } else {
        float a = steeringWheelAngle;
        // The relative term is always smaller than the angle itself unless that is 0, so the
        // epsilon term decides what counts as zero.
        bool zero = engine::Mathf::Abs(a) <
                    engine::Mathf::Max(1e-6f * engine::Mathf::Abs(a), engine::Mathf::Epsilon * 8.0f);
        if (!zero) {
            // The reset speed serves as the snapping threshold too: at 20, an angle under 20
            // degrees goes to 0 in one frame.
            if (engine::Mathf::Abs(a) < steeringWheelResetPosSpeed) {
                steeringWheelAngle = 0.0f;
                return;  // the next frame shows 0
            }
            // At a speed of 20 and a frame of 0.02 the step is 40 degrees, so 100 goes to 60, then
            // 20, then 0. MoveTowards does not pass the target, so the wheel cannot swing to the
            // other side.
            steeringWheelAngle = engine::Mathf::MoveTowards(
                a, 0.0f, steeringWheelResetPosSpeed * engine::Time::deltaTime() * 100.0f);
        }
    }
    // A positive turn about z runs anticlockwise on the screen while the stored angle is positive
    // clockwise, hence the minus sign.
    rect->set_rotation(engine::Quaternion::Euler(0.0f, 0.0f, -steeringWheelAngle));
}

// With the maximum at 270, an angle of 135 gives 0.5 and one of 100 gives 0.37. A maximum of 0
// gives 0 and avoids the division.
float TorvaCarUISteeringWheelController::GetSteeringWheelInput() const {
    if (steeringWheelMaximumsteerAngle == 0.0f) return 0.0f;
    // Halves go to the even neighbour.
    return engine::Mathf::Round(steeringWheelAngle / steeringWheelMaximumsteerAngle * 100.0f) / 100.0f;
}

// The angle is kept: once enabled again, the released wheel runs back to 0 from where it stood.
void TorvaCarUISteeringWheelController::OnDisable() {
    steeringWheelPressed = false;
    input = 0.0f;
    Publish();
}

void TorvaCarUISteeringWheelController::Publish() {
    if (!touchAxisName.empty()) engine::TouchControls::SetAxis(touchAxisName, input);
}

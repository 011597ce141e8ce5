/*
 * Turns a drag into a two-axis vector measured from the background's centre and publishes it as it
 * changes. Start takes that centre once, and OnDrag relies on it.
 */
#include "game/TorvaCarController/Scripts/TorvaCarUIJoystick.h"

#include "engine/input/TouchControls.h"

void TorvaCarUIJoystick::Start() {
    engine::RectTransform* bg = backgroundSprite.get();
    if (!bg) return;
    if (engine::Camera* cam = _refCam.get()) {
        engine::Vector3 s = cam->WorldToScreenPoint(bg->position());
        joystickPosition = {s.x, s.y};
    } else {
        // A screen overlay: the background's pivot as it shows on the screen.
        joystickPosition = bg->LocalPointToScreenPoint(engine::Vector2::zero());
    }
}

void TorvaCarUIJoystick::OnDrag(engine::PointerEventData& e) {
    engine::RectTransform* bg = backgroundSprite.get();
    if (!bg) return;
    engine::Vector2 d = e.position - joystickPosition;
    float r = bg->sizeDelta().x * 0.5f;
    float len = d.magnitude();
    // Within the radius the vector is proportional, beyond it only the direction counts. With a
    // width of 200 the radius is 100: a drag of 50 to the right gives (0.5, 0), one of 250 gives
    // (1, 0) and the knob stops at the edge.
    if (r > 0.0f && len <= r)
        inputVector = d / r;
    else
        inputVector = len > 1e-5f ? d / len : engine::Vector2::zero();
    // A background without a size (stretched anchors) gives a direction only; the knob stays.
    if (engine::RectTransform* knob = handleSprite.get())
        knob->set_anchoredPosition(r > 0.0f ? inputVector * r : engine::Vector2::zero());
    Publish();
}

void TorvaCarUIJoystick::OnPointerUp(engine::PointerEventData&) {
    Recentre();
}

void TorvaCarUIJoystick::OnDisable() {
    Recentre();
}

// Shared by release and disable. Publishing here matters because there is no frame update that
// would send the zeros later.
void TorvaCarUIJoystick::Recentre() {
    inputVector = engine::Vector2::zero();
    if (engine::RectTransform* knob = handleSprite.get()) knob->set_anchoredPosition(engine::Vector2::zero());
    Publish();
}

void TorvaCarUIJoystick::Publish() {
    if (touchAxisName.empty()) return;
    engine::TouchControls::SetAxis(touchAxisName + "-X", inputVector.x);
    engine::TouchControls::SetAxis(touchAxisName + "-Y", inputVector.y);
}

/*
 * Follows one finger over an area and adds its scaled movement to two registry axes. OnPointerDown
 * takes the finger, OnDrag feeds the axes while it is the same one, and each way of ending goes
 * through Lift. The axis names are copied at enable so that the same names are unregistered at
 * disable.
 */
#include "engine/ui/TouchPad.h"

#include <cmath>

#include "engine/input/TouchControls.h"

namespace engine {

TouchPad::TouchPad() {
    // A pad is usually an invisible area: no tint by state.
    transition = Transition::None;
}

void TouchPad::OnEnable() {
    Selectable::OnEnable();
    axisX_ = horizontalAxisName;
    axisY_ = verticalAxisName;
    // Registered as per-frame axes from the start, so readers see the pad before its first drag.
    for (const std::string& axis : {axisX_, axisY_}) {
        if (axis.empty()) continue;
        TouchControls::RegisterAxis(axis);
        TouchControls::AddAxisDelta(axis, 0.0f);
    }
}

void TouchPad::OnDisable() {
    PointerEventData e;
    e.pointerId = finger_;
    // Does nothing if no finger is down; otherwise onLift fires while the axes are still
    // registered.
    Lift(e);
    if (!axisX_.empty()) TouchControls::UnregisterAxis(axisX_);
    if (!axisY_.empty()) TouchControls::UnregisterAxis(axisY_);
    axisX_.clear();
    axisY_.clear();
    Selectable::OnDisable();
}

void TouchPad::Update() {
    if (touched() && !IsInteractable()) {
        PointerEventData e;
        e.pointerId = finger_;
        Lift(e);
    }
    Selectable::Update();
}

void TouchPad::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left || touched() || !IsInteractable()) return;
    Selectable::OnPointerDown(e);
    finger_ = e.pointerId;
    onPointerDown.Invoke(e);
}

void TouchPad::OnPointerUp(PointerEventData& e) {
    if (e.pointerId != finger_) return;
    Selectable::OnPointerUp(e);
    Lift(e);
}

void TouchPad::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.pointerId == finger_) e.useDragThreshold = false;
}

void TouchPad::OnBeginDrag(PointerEventData&) {}

void TouchPad::OnDrag(PointerEventData& e) {
    if (e.pointerId != finger_) return;
    // A delta of (4, -2) with sensitivities 0.5 and 1 adds 2 and -2. A result that is not finite
    // drops the whole move, onMove included.
    const float dx = e.delta.x * xSensitivity;
    const float dy = e.delta.y * ySensitivity;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    if (!axisX_.empty()) TouchControls::AddAxisDelta(axisX_, dx);
    if (!axisY_.empty()) TouchControls::AddAxisDelta(axisY_, dy);
    onMove.Invoke(e);
}

void TouchPad::OnEndDrag(PointerEventData&) {}

void TouchPad::Lift(PointerEventData& e) {
    if (!touched()) return;
    // Reset before onLift, so handlers see the pad free and a second Lift returns at the check
    // above.
    finger_ = kNoFinger;
    pointerDown_ = false;
    onLift.Invoke(e);
}

}  // namespace engine

/*
 * Tracks the fingers on a button and reports them to the control registry as one press and one
 * release. Only the first finger down and the last one up send Press, Release and the events;
 * LetGo ends the hold early when the button is disabled or stops being interactable.
 */
#include "engine/ui/TouchButton.h"

#include <algorithm>

#include "engine/input/TouchControls.h"

namespace engine {

bool TouchButton::held() const {
    return TouchControls::GetButton(buttonName);
}
bool TouchButton::pressedThisFrame() const {
    return TouchControls::GetButtonDown(buttonName);
}
bool TouchButton::releasedThisFrame() const {
    return TouchControls::GetButtonUp(buttonName);
}

void TouchButton::OnEnable() {
    Selectable::OnEnable();
    registered_ = buttonName;
    if (!registered_.empty()) TouchControls::RegisterButton(registered_);
}

void TouchButton::OnDisable() {
    // Lets go while the name is still registered and still stored, as the release needs it.
    LetGo();
    if (!registered_.empty()) TouchControls::UnregisterButton(registered_);
    registered_.clear();
    Selectable::OnDisable();
}

void TouchButton::Update() {
    // A button turned off under a finger lets go at once rather than at the lift.
    if (!fingers_.empty() && !IsInteractable()) LetGo();
    Selectable::Update();
}

void TouchButton::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left || !IsInteractable()) return;
    if (std::find(fingers_.begin(), fingers_.end(), e.pointerId) != fingers_.end()) return;
    Selectable::OnPointerDown(e);
    fingers_.push_back(e.pointerId);
    // Further fingers are only remembered; a second Press would have no Release to match it.
    if (fingers_.size() > 1) return;
    if (!registered_.empty()) TouchControls::Press(registered_);
    OnHeldChanged(true);
    onPointerDown.Invoke(e);
}

void TouchButton::OnPointerUp(PointerEventData& e) {
    auto it = std::find(fingers_.begin(), fingers_.end(), e.pointerId);
    if (it == fingers_.end()) return;
    fingers_.erase(it);
    if (!fingers_.empty()) return;
    Selectable::OnPointerUp(e);
    if (!registered_.empty()) TouchControls::Release(registered_);
    OnHeldChanged(false);
    onPointerUp.Invoke(e);
}

void TouchButton::LetGo() {
    if (fingers_.empty()) return;
    PointerEventData e;
    e.pointerId = fingers_.back();
    // Cleared before the calls below, so touched() is already false in OnHeldChanged. The real
    // lift of these fingers later finds no entry in OnPointerUp and is ignored, so the release is
    // not sent twice.
    fingers_.clear();
    pointerDown_ = false;
    if (!registered_.empty()) TouchControls::Release(registered_);
    OnHeldChanged(false);
    onPointerUp.Invoke(e);
}

}  // namespace engine

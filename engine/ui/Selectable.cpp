/*
 * Derives one visual state from the interactable switch, the pointer flags and the event system's
 * selection, then fades the target graphic to that state's colour. Pointer handlers only change
 * flags and call ApplyState, which does nothing if the state is already shown. Update repeats the
 * check to catch changes that arrive without a call here.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void Selectable::Awake() {
    UiSystem::EnsureRegistered();
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    ApplyState(true);
}

// Clears the flags so that a widget disabled in mid-press does not come back looking pressed.
void Selectable::OnDisable() {
    pointerInside_ = false;
    pointerDown_ = false;
    ApplyState(true);
}

void Selectable::set_interactable(bool on) {
    interactable_ = on;
    ApplyState(false);
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::At(gameObject()).interactable;
}

// The order of the tests is the priority: a selected widget under the pointer reports Selected,
// not Highlighted, and a disabled one ignores everything else.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (EventSystem::currentSelectedGameObject() == gameObject()) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::ApplyState(bool instant) {
    const SelectionState s = currentSelectionState();
    // shownOnce_ lets the first call through even when the state equals the initial Normal.
    if (shownOnce_ && s == shown_ && !instant) return;
    shown_ = s;
    shownOnce_ = true;
    if (transition != Transition::ColorTint || !targetGraphic) return;
    Color c;
    switch (s) {
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Selected:
            c = colors.selectedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
        default:
            c = colors.normalColor;
            break;
    }
    // The multiplier scales alpha too: a disabled alpha of 0.5 with multiplier 2 becomes 1.
    c = Color(c.r * colors.colorMultiplier, c.g * colors.colorMultiplier, c.b * colors.colorMultiplier,
              c.a * colors.colorMultiplier);
    targetGraphic->CrossFadeColor(c, instant ? 0.0f : colors.fadeDuration, true);
}

// Selection and canvas groups can change without any handler here being called, so the state is
// compared on each update.
void Selectable::Update() {
    ApplyState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    ApplyState(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    ApplyState(false);
}
void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left) return;
    pointerDown_ = true;
    ApplyState(false);
}
void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left) return;
    pointerDown_ = false;
    ApplyState(false);
}

}  // namespace engine

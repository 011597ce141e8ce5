/*
 * Keeps the pointer flags and the last shown state that derived widgets such as Scrollbar and
 * Slider build on. Those widgets ask IsInteractable before acting on input, and call the base
 * version of a handler they override so that the flags and tint stay right.
 */
#pragma once
// Base of the interactive widgets: the interactable switch (also off under a canvas group
// that is not interactable) and the colour-tint transition of a target graphic by state.
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace engine {

// One tint per selection state, plus the factor and fade time shared by all of them. The factor
// multiplies every channel of the chosen tint.
struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;
    ENGINE_FIELDS(normalColor, highlightedColor, pressedColor, selectedColor, disabledColor, colorMultiplier,
                  fadeDuration)
};

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    // Only this widget's own switch; it can be true while IsInteractable is false because of a
    // canvas group.
    bool interactable() const { return interactable_; }
    void set_interactable(bool on);
    // Interactable here and in every canvas group above.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    // Derived classes call this first from their own VisitFields, otherwise these fields are not
    // visited.
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        v("interactable", self.interactable_);
        v("transition", self.transition);
        v("colors", self.colors);
        v("targetGraphic", self.targetGraphic);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    // An instant call always reapplies the colour, with no fade; otherwise an unchanged state is
    // skipped.
    void ApplyState(bool instant);
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    // Last state handed to ApplyState's colour step, meaningful only once shownOnce_ is set.
    SelectionState shown_ = SelectionState::Normal;
    bool shownOnce_ = false;
};

}  // namespace engine

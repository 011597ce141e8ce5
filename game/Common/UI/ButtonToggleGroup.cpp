/*
 * Keeps one index, ActiveIndex, as the selection and derives every member's look from it. After a
 * delay, SetUp adds a click listener per button, refreshes all looks and applies the default
 * selection. Clicks, the default and callers' requests all end in UpdateSelected(int), which
 * stores the index, repaints the whole row and raises OnValueChanged.
 */
#include "game/Common/UI/ButtonToggleGroup.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"

namespace XQ::Common::UI {

void ButtonToggleGroup::Start() {
    StartCoroutine(SetUpAfterTwoFrames());
}

engine::Coroutine ButtonToggleGroup::SetUpAfterTwoFrames() {
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    SetUp();
}

void ButtonToggleGroup::SetUp() {
    setUp_ = true;
    engine::Ref<ButtonToggleGroup> self(this);
    for (size_t i = 0; i < Toggles.size(); ++i) {
        ButtonToggle* t = Toggles[i].get();
        auto* button = t ? t->GetComponent<engine::Button>() : nullptr;
        // A member without a button cannot be clicked, but it still takes part in each refresh and
        // can be selected from code.
        if (!button) continue;
        // The listener keeps the position from set-up time, so reordering Toggles later would make
        // clicks select the wrong member.
        const int index = static_cast<int>(i);
        button->onClick.Add([self, index] {
            if (ButtonToggleGroup* g = self.get()) g->UpdateSelected(index);
        });
    }
    // The value must be outside the list and differ from ActiveIndex. With nothing selected
    // ActiveIndex is -1, so passing -1 would return at once and repaint nothing. Listeners of
    // OnValueChanged hear this refresh too, with -1 if nothing is selected.
    UpdateSelected(-5);  // refresh every look, selection unchanged
    // A selection that already exists, stored in the fields or made from code before set-up, wins
    // over the default.
    if (!SelectDefault || ActiveIndex >= 0 || Toggles.empty()) return;
    if (DefaultSelected < 0 || DefaultSelected >= static_cast<int>(Toggles.size())) {
        engine::Log::Error("[ButtonToggleGroup]: DefaultSelected is out of bounds.");
        // Index 0 exists, since an empty list has returned above.
        DefaultSelected = 0;
    }
    ButtonToggle* t = Toggles[static_cast<size_t>(DefaultSelected)].get();
    if (!t) return;
    t->SetActive(true, ChangeSprite ? ActiveSprite : nullptr,
                 ChangeColor ? std::optional<engine::Color>(ActiveColor) : std::nullopt);
    if (EnableDisableActiveObject)
        if (engine::GameObject* a = t->ActiveObject.get()) a->SetActive(true);
    // As a click: the member is selected through its listener, and the button's other
    // listeners run too.
    if (auto* button = t->GetComponent<engine::Button>())
        button->onClick.Invoke();
    else
        UpdateSelected(DefaultSelected);
}

void ButtonToggleGroup::UpdateSelected(int selected) {
    if (selected == ActiveIndex) return;
    // Stored before the loop, which compares each position with it: going from 1 to 2 in a row of
    // three turns 0 and 1 off and 2 on.
    if (selected >= 0 && selected < static_cast<int>(Toggles.size())) ActiveIndex = selected;
    for (size_t i = 0; i < Toggles.size(); ++i) {
        ButtonToggle* t = Toggles[i].get();
        if (!t) continue;
        const bool on = static_cast<int>(i) == ActiveIndex;
        std::shared_ptr<engine::Sprite> sprite = ChangeSprite ? (on ? ActiveSprite : NormalSprite) : nullptr;
        std::optional<engine::Color> color;
        if (ChangeColor) color = on ? ActiveColor : NormalColor;
        t->SetActive(on, sprite, color);
        if (UseOutlineComponent) t->UpdateOutline(on);
        // Works apart from the member's own ChangeObjects, so ActiveObject follows the selection
        // even when that is off.
        if (EnableDisableActiveObject)
            if (engine::GameObject* a = t->ActiveObject.get()) a->SetActive(on);
    }
    OnValueChanged.Invoke(ActiveIndex);
}

void ButtonToggleGroup::UpdateSelected(ButtonToggle* selected) {
    for (size_t i = 0; i < Toggles.size(); ++i)
        if (selected && Toggles[i].get() == selected) {
            UpdateSelected(static_cast<int>(i));
            return;
        }
    engine::Log::Info((selected ? selected->gameObject()->name() : std::string("null")) +
                          " does not belong to this ToggleGroup!");
}

}  // namespace XQ::Common::UI

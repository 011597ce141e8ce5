/*
 * The buttons wired in Awake step the selection around a ring, and each step raises OnValueChange,
 * even when the index stays the same. Setting the index directly raises nothing.
 */
#include "game/Common/UI/UIItemSelector.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/GameObject.h"

void UIItemSelector::Awake() {
    engine::Ref<UIItemSelector> self(this);
    if (engine::Button* b = NextBttn.get())
        b->onClick.Add([self] {
            if (self) self->NextItem();
        });
    if (engine::Button* b = PreviousBttn.get())
        b->onClick.Add([self] {
            if (self) self->PreviousItem();
        });
}

void UIItemSelector::NextItem() {
    int next = selectedItem_ + 1;
    // With 3 items and CanBeNull the order is 0, 1, 2, -1, 0; without it, 2 is followed by 0.
    if (next >= ItemsCount) next = CanBeNull ? -1 : 0;
    selectedItem_ = next;
    OnValueChange.Invoke(selectedItem_);
}

void UIItemSelector::PreviousItem() {
    const int from = selectedItem_;
    int prev = from - 1;
    // Only a step back from 0 reaches -1. From -1, prev is -2 and wraps to the last item, 2 of 3.
    if (prev < 0) prev = (CanBeNull && from == 0) ? -1 : ItemsCount - 1;
    // No items: nothing to select but "none" (or the first place when none is not allowed).
    if (prev < 0 && !CanBeNull) prev = 0;
    selectedItem_ = prev;
    OnValueChange.Invoke(selectedItem_);
}

void UIItemSelector::FindButtons() {
    // The true argument takes in inactive children as well.
    for (engine::Button* b : gameObject()->GetComponentsInChildren<engine::Button>(true)) {
        std::string name = b->gameObject()->name();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.find("next") != std::string::npos)
            NextBttn = b;
        else
            PreviousBttn = b;
    }
}

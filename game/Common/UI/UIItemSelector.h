#pragma once
// A previous/next stepper over a number of items; with CanBeNull the selection may also be
// -1 (none), which sits between the last item and the first.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "game/Common/DataTypes/VessaEvent.h"

class UIItemSelector : public engine::Component {
    ENGINE_COMPONENT(UIItemSelector)
public:
    engine::Ref<engine::Button> PreviousBttn;
    engine::Ref<engine::Button> NextBttn;
    bool CanBeNull = true;
    int ItemsCount = 0;
    VessaIntEvent OnValueChange;
    ENGINE_FIELDS(PreviousBttn, NextBttn, CanBeNull, ItemsCount, OnValueChange)

    int SelectedItem() const { return selectedItem_; }
    void set_SelectedItem(int value) { selectedItem_ = value; }

    void NextItem();
    void PreviousItem();
    // Set-up aid: a child button whose name holds "next" becomes NextBttn, any other
    // PreviousBttn (later ones win).
    void FindButtons();

    void Awake() override;

private:
    int selectedItem_ = 0;
};

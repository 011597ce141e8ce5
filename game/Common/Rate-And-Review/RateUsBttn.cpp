/*
 * Subscribes to the click of the button beside it once, on Awake; without a button or popup
 * nothing happens.
 */
#include "game/Common/Rate-And-Review/RateUsBttn.h"

#include "engine/ui/Button.h"

void RateUsBttn::Awake() {
    auto* button = GetComponent<engine::Button>();
    if (!button) return;
    engine::Ref<RateUsBttn> self(this);
    button->onClick.Add([self] {
        if (!self) return;
        if (auto* popup = self->RatePopup.get()) popup->Show(true);
    });
}

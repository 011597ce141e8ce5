/*
 * Hooks the click of the button on its own object to BackManager::PerformBack and keeps a click
 * count that each enabling sets back to zero.
 */
#include "game/Common/Util/BackManager/BackButton.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/Common/Util/BackManager/BackManager.h"

namespace XQ {

void BackButton::Awake() {
    auto* button = GetComponent<engine::Button>();
    if (!button) {
        engine::Log::Info("[BackButton]: No button attached to this game object.");
        return;
    }
    // Held weakly: the button may outlive this component or go first.
    engine::Ref<BackButton> self = this;
    button->onClick.Add([self] {
        if (self) self->OnClick();
    });
}

void BackButton::OnEnable() {
    clicks = 0;
}

void BackButton::OnClick() {
    if (ForceSingleClick && clicks != 0) return;
    // Counted before PerformBack runs, so a click arriving during the back action already finds a
    // nonzero count.
    if (ForceSingleClick)
        clicks = 1;
    else
        ++clicks;
    BackManager::PerformBack();
}

}  // namespace XQ

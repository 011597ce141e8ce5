/*
 * Sets a dropdown's starting entry from the value that is in force. It reads once, in Awake, so
 * later changes to the settings do not show.
 */
#include "game/TorvaCarController/Scripts/TorvaCarUseless.h"

#include "engine/core/GameObject.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

void TorvaCarUseless::Awake() {
    auto* dropdown = GetComponent<engine::Dropdown>();
    if (!dropdown) return;
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    // Stays 0, the first entry, when there are no settings to read.
    int value = 0;
    switch (useless) {
        case Useless::MainController:
            value = 0;
            break;
        case Useless::Behavior:
            value = settings ? settings->behaviorSelectedIndex : 0;
            break;
        case Useless::MobileControllers:
            // The enum's number is used as the entry index, so the dropdown's options must be in
            // the enum's order.
            value = settings ? static_cast<int>(settings->mobileController) : 0;
            break;
        case Useless::Graphics:
            value = engine::QualitySettings::GetQualityLevel();
            break;
    }
    // Set without notifying, so that showing the current value does not set off the dropdown's
    // change listeners as if the player had chosen it.
    dropdown->SetValueWithoutNotify(value);
    dropdown->RefreshShownValue();
}

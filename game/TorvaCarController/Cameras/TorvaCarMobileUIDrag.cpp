#include "game/TorvaCarController/Cameras/TorvaCarMobileUIDrag.h"

#include "engine/core/GameObject.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

bool TorvaCarMobileUIDrag::MobileControllerEnabled() {
    // A missing settings asset counts as no mobile controller.
    const TorvaCarSettings* settings = TorvaCarSettings::Instance();
    return settings && settings->mobileControllerEnabled;
}

void TorvaCarMobileUIDrag::Awake() {
    if (!MobileControllerEnabled()) gameObject()->SetActive(false);
}

void TorvaCarMobileUIDrag::OnDrag(engine::PointerEventData& pointerData) {
    if (!MobileControllerEnabled()) return;
    isPressing = true;
    // Without a driving camera in the scene the drag goes nowhere.
    if (TorvaCarCamera* rig = TorvaCarCamera::Instance()) rig->OnDrag(pointerData);
}

void TorvaCarMobileUIDrag::OnEndDrag(engine::PointerEventData&) {
    if (MobileControllerEnabled()) isPressing = false;
}

void TorvaCarMobileUIDrag::OnDisable() {
    isPressing = false;
}

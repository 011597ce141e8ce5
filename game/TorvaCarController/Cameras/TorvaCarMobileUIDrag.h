#pragma once
// An area of the touch UI that forwards drags to the driving camera, so the player orbits the
// chase or hood view by dragging. Present only when the vehicle settings enable the mobile
// controller; otherwise its object switches itself off at creation.
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"

class TorvaCarMobileUIDrag : public engine::Component,
                             public engine::IDragHandler,
                             public engine::IEndDragHandler {
    ENGINE_COMPONENT(TorvaCarMobileUIDrag)
public:
    bool isPressing = false;

    void OnDrag(engine::PointerEventData& pointerData) override;
    void OnEndDrag(engine::PointerEventData& pointerData) override;

    void Awake() override;
    void OnDisable() override;

private:
    static bool MobileControllerEnabled();
};

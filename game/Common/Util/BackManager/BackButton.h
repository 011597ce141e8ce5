#pragma once
// Makes the button on the same object act as the device's back key. With ForceSingleClick the
// button presses back at most once per enabling (a press the gate refused counts too).
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace XQ {

class BackButton : public engine::Component {
public:
    ENGINE_COMPONENT(BackButton)

    bool ForceSingleClick = false;
    int clicks = 0;
    ENGINE_FIELDS(ForceSingleClick)

    void Awake() override;
    void OnEnable() override;

private:
    void OnClick();
};

}  // namespace XQ

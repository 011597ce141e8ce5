#pragma once
// The controls panel of the settings screen: speed unit, input style and gearbox toggles,
// stored at once. OnControlsChange tells a car being driven to pick up the new controls.
// Each group is wired only when its leading toggle (KMH, Buttons, Manual) is set; the group's
// toggles must form one exclusive toggle group.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Toggle.h"
#include "game/Common/DataTypes/Callbacks.h"

namespace XQ::Common::Settings {

class ControlsSettingsController : public engine::Component {
    ENGINE_COMPONENT(ControlsSettingsController)
public:
    // Raised after an input-style or gearbox toggle changed (and the value was stored).
    static inline VoidCallback OnControlsChange;

    engine::Ref<engine::Toggle> KMHSpeedUnits;
    engine::Ref<engine::Toggle> MPHSpeedUnits;
    engine::Ref<engine::Toggle> ManualGear;
    engine::Ref<engine::Toggle> AutomaticGear;
    engine::Ref<engine::Toggle> Steering;
    engine::Ref<engine::Toggle> Buttons;
    engine::Ref<engine::Toggle> Gyro;
    ENGINE_FIELDS(KMHSpeedUnits, MPHSpeedUnits, ManualGear, AutomaticGear, Steering, Buttons, Gyro)

    void Awake() override;

    static void ResetStatics();
};

}  // namespace XQ::Common::Settings

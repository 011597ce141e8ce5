#pragma once
// A hook point: raises one event list at each moment of its component's life, so that other
// code (or the scene) can react to a panel being created, shown, hidden or destroyed.
#include "engine/core/Component.h"
#include "game/Common/DataTypes/VessaEvent.h"

namespace XQ {

class VessaMonoCallbacks : public engine::Component {
    ENGINE_COMPONENT(VessaMonoCallbacks)
public:
    VessaVoidCallback CreatedCallbacks;     // when the component is created
    VessaVoidCallback FirstFrameCallbacks;  // once, before its first active frame
    VessaVoidCallback EnabledCallbacks;     // each time it becomes enabled
    VessaVoidCallback DisabledCallbacks;    // each time it becomes disabled
    VessaVoidCallback DestroyedCallbacks;   // when it is destroyed
    ENGINE_FIELDS(CreatedCallbacks, FirstFrameCallbacks, EnabledCallbacks, DisabledCallbacks,
                  DestroyedCallbacks)

    // The lists other code adds its listeners to when the object is enabled or disabled.
    VessaVoidCallback& OnEnableCallbacks() { return EnabledCallbacks; }
    VessaVoidCallback& OnDisableCallbacks() { return DisabledCallbacks; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace XQ

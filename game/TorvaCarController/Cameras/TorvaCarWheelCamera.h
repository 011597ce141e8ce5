#pragma once
// Mount point of the driving camera's wheel view, inside a car's model. Its object may carry
// a rigid body.
#include "engine/core/Component.h"

class TorvaCarWheelCamera : public engine::Component {
    ENGINE_COMPONENT(TorvaCarWheelCamera)
public:
    // The same interpolation fix as the hood mount's.
    void FixShake();

    void OnDestroy() override;
};

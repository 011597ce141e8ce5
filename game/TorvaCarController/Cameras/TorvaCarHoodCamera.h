#pragma once
// Mount point of the driving camera's hood view, inside a car's model. Its object may carry a
// rigid body of its own joined to the car's body by a configurable joint.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"

class TorvaCarHoodCamera : public engine::Component {
    ENGINE_COMPONENT(TorvaCarHoodCamera)
public:
    // Switches the mount body's interpolation off for one physics step and back on, so the
    // freshly attached camera does not jitter. Nothing without a rigid body.
    void FixShake();
    // Connects a joint left unconnected to the car above; without a car the joint and the
    // body are removed (logged).
    void CheckConnecter();
    // Authoring aid: connects the joint to the car above with a connected mass scale of 0.
    void Reset();

    void Awake() override;
    void OnDestroy() override;
};

namespace torva_detail {
// The shake fix routine shared by the hood and wheel mounts.
engine::Coroutine FixShakeRoutine(engine::Component* mount);
}  // namespace torva_detail

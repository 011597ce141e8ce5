#pragma once
// A brake caliper that stays with its wheel (position, steering, camber, caster) without
// spinning with it. At start it hangs itself under a pivot made on the wheel's collider object;
// after every frame the pivot takes the wheel's aligned position and its steer, camber and
// caster angles.
#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerWheelCollider.h"

class TorvaCarCaliper : public engine::Component {
    ENGINE_COMPONENT(TorvaCarCaliper)
public:
    engine::Ref<TorvaCarControllerWheelCollider> wheelCollider;
    engine::Ref<engine::GameObject> newPivot;
    engine::Quaternion defLocalRotation = engine::Quaternion::identity();
    ENGINE_FIELDS(wheelCollider)

    void Start() override;
    void LateUpdate() override;
};

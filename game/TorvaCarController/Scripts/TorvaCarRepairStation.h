#pragma once
// A trigger zone that repairs a car driving in and again driving out. The first car reported
// entering becomes the target; a car's collider leaving repairs that car and clears the target.
#include "engine/core/Component.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

namespace engine {
class Collider;
}

class TorvaCarRepairStation : public engine::Component {
    ENGINE_COMPONENT(TorvaCarRepairStation)
public:
    engine::Ref<TorvaCarControllerV> targetVehicle;

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

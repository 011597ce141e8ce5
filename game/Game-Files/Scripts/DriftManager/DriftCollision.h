#pragma once
// On a car: a contact of the local player's own car with anything is a crash that wipes the
// running drift. Bot cars and other players' copies carry it too, but their contacts leave the
// local drift alone.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"

class DriftCollision : public engine::Component {
    ENGINE_COMPONENT(DriftCollision)
public:
    void Start() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Ref<DriftManager> manager;
};

#pragma once
// Keeps a car's blob-shadow object pointing straight down, turned with the car's heading and
// ignoring its pitch and roll.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

class TorvaCarShadowRotConst : public engine::Component {
    ENGINE_COMPONENT(TorvaCarShadowRotConst)
public:
    engine::Ref<engine::Transform> root;

    void Start() override;
    void Update() override;
};

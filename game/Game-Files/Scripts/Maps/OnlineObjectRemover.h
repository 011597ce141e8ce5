#pragma once
// Removes its object from online games (or from offline ones) as soon as it is created.
#include "engine/core/Component.h"

class OnlineObjectRemover : public engine::Component {
    ENGINE_COMPONENT(OnlineObjectRemover)
public:
    bool DestroyIfOnline = true;
    bool DestroyIfOffline = false;
    ENGINE_FIELDS(DestroyIfOnline, DestroyIfOffline)

    void Awake() override;
};

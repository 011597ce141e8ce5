#pragma once
// Keeps its object hidden for EnableTime seconds after the map starts, then shows it.
#include "engine/core/Component.h"

class EnableObject : public engine::Component {
    ENGINE_COMPONENT(EnableObject)
public:
    float EnableTime = 0.0f;
    ENGINE_FIELDS(EnableTime)

    void Start() override;
    void Enable();
};

#pragma once
// Shows "v" and the application's version in the label on its object.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

class AppVersionText : public engine::Component {
    ENGINE_COMPONENT(AppVersionText)
public:
    void Awake() override;
};

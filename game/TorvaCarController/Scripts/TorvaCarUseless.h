#pragma once
// An options dropdown that shows, when it is created, the current value of one vehicle setting:
// the driving preset, the on-screen controller kind or the graphics quality level.
#include "engine/core/Component.h"

class TorvaCarUseless : public engine::Component {
    ENGINE_COMPONENT(TorvaCarUseless)
public:
    enum class Useless { MainController = 0, MobileControllers = 1, Behavior = 2, Graphics = 3 };
    Useless useless = Useless::MainController;
    ENGINE_FIELDS(useless)

    void Awake() override;
};

#pragma once
// Red and blue lamps on a car that flash while the siren is on: red in even seconds and blue
// in odd ones, on every third 50 ms tick, with quick rises and slower fades. On a car driven by
// the AI driver the siren is on exactly while that driver chases a target.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Light.h"
#include "game/VehicleController/AI/TorvaAiCarController.h"

class TorvaCarPoliceSiren : public engine::Component {
    ENGINE_COMPONENT(TorvaCarPoliceSiren)
public:
    enum class SirenMode { Off = 0, On = 1 };

    engine::Ref<TorvaAiCarController> AI;
    SirenMode sirenMode = SirenMode::Off;
    std::vector<engine::Ref<engine::Light>> redLights;
    std::vector<engine::Ref<engine::Light>> blueLights;
    ENGINE_FIELDS(sirenMode, redLights, blueLights)

    // Overridden every frame while an AI driver is present.
    void SetSiren(SirenMode state) { sirenMode = state; }

    void Start() override;
    void Update() override;
};

#pragma once
// Helpers of the lamp, damage and trailer tests: lamps added to a car, and the frame step.
#include <string>

#include "../vehicle/VehicleTestWorld.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerLight.h"

namespace vehicle_systems_test {

constexpr float kStep = 0.02f;

// A lamp object under `parent` at `local`, with a light of `intensity` and its lamp component
// of `type`. It is switched on last, so the lamp starts with its fields set (under an inactive
// template it starts when the copy does).
TorvaCarControllerLight* AddLamp(engine::Transform* parent, const std::string& name,
                                 TorvaCarControllerLight::LightType type, engine::Vector3 local,
                                 float intensity = 2.0f);

// Frames of 1/50 s.
void Frames(int count);

}  // namespace vehicle_systems_test

#pragma once
// A headless world for vehicle tests: grounds with physics materials, and a test car made by
// the wheel-collider builder from a body and four wheel models.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicMaterial.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarInputs.h"

namespace vehicle_test {

// A static box whose top face lies at `topY`, centred on (x, z).
engine::GameObject* MakeGround(const std::string& name, float x, float z, float sizeX, float sizeZ, float topY,
                               const std::string& materialPath);

// The car template: body, centre-of-mass marker and four wheel models, the controller and the
// player-car wrapper, wheels made by the builder. Inactive, so it only serves to be copied.
engine::GameObject* MakeCarTemplate(float mass = 1400.0f);

// An active copy of the template, placed with its wheels just above the ground at `position`.
TorvaCarControllerV* SpawnCar(engine::GameObject* carTemplate, engine::Vector3 position, float yaw = 0.0f);

// One input record held until replaced.
void Drive(TorvaCarControllerV* car, float throttle, float brake = 0.0f, float steer = 0.0f, float handbrake = 0.0f,
           float clutch = 0.0f);

// Frames of 1/50 s (one physics step each).
void StepSeconds(float seconds);

}  // namespace vehicle_test

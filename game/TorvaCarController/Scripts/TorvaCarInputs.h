#pragma once
// One sample of driver input for a car. The writer (player-car wrapper, network stream, AI,
// scripted drive) builds a fresh record for every sample and hands the whole record over; the
// car only reads it.
#include "engine/core/Reflection.h"

class TorvaCarInputs {
public:
    TorvaCarInputs() = default;

    float throttleInput = 0.0f;
    float brakeInput = 0.0f;
    float steerInput = 0.0f;
    float clutchInput = 0.0f;
    float handbrakeInput = 0.0f;
    float boostInput = 0.0f;
    ENGINE_FIELDS(throttleInput, brakeInput, steerInput, clutchInput, handbrakeInput, boostInput)
};

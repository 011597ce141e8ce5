#pragma once
// A test car that can wear a look: the vehicle tests' car with three paint slots (two on one
// mesh), a window, a decal root with 20 slots, two glass labels and a rear plate mount.
#include "engine/core/GameObject.h"

namespace customization_test {

// Inactive; copy it with vehicle_test::SpawnCar.
engine::GameObject* MakeCustomizableCarTemplate();

}  // namespace customization_test

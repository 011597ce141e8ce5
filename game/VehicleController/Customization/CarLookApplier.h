#pragma once
// The entry the car spawner and the player-car wrapper call to dress a car in a record. The
// game core sits below the component that does the work, so the component installs itself
// here when it is linked in.
//
//   bool dressed = XQ::CarCustomization::ApplyCarLook(car, record);
#include <memory>

#include "engine/core/GameObject.h"
#include "game/VehicleController/Customization/CarCustomData.h"

namespace XQ::CarCustomization {

using CarLookApplier = bool (*)(engine::GameObject* car, std::shared_ptr<CarCustomData> record);

void SetCarLookApplier(CarLookApplier applier);
// True when the car now wears the record (checked first: bad entries take their defaults).
// False when the car cannot be customized, the record is null, or nothing is installed.
bool ApplyCarLook(engine::GameObject* car, std::shared_ptr<CarCustomData> record);

}  // namespace XQ::CarCustomization

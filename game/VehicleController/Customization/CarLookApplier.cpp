/*
 * Forwards dressing requests through one stored function pointer; until one is set, each request
 * logs an error and returns false.
 */
#include "game/VehicleController/Customization/CarLookApplier.h"

#include "engine/core/Log.h"

namespace XQ::CarCustomization {

namespace {
// Function-local, so it is ready even if set during another file's static initialisation.
CarLookApplier& Installed() {
    static CarLookApplier applier = nullptr;
    return applier;
}
}  // namespace

void SetCarLookApplier(CarLookApplier applier) { Installed() = applier; }

bool ApplyCarLook(engine::GameObject* car, std::shared_ptr<CarCustomData> record) {
    if (!Installed()) {
        engine::Log::Error("[CarCustomization]: no car customization is linked in; the car keeps its look.");
        return false;
    }
    return Installed()(car, std::move(record));
}

}  // namespace XQ::CarCustomization

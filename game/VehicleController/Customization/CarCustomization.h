#pragma once
// The look of one car, on the car beside its vehicle controller. This is its least form: the
// live customization record the car wears and its car id. Turning the record into paint,
// wheels, decals and plates grows here.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "game/VehicleController/Customization/CarCustomData.h"

namespace XQ::CarCustomization {

class CarCustomization : public engine::Component {
    ENGINE_COMPONENT(CarCustomization)
public:
    // The car's id in the car catalogue.
    std::string CarId;
    ENGINE_FIELDS(CarId)

    // The record the car wears: shared with whoever handed it over, never copied here.
    std::shared_ptr<CarCustomData> CustomData;

    // `data` becomes the live record; null dresses the car with its default look.
    void ApplySaveData(std::shared_ptr<CarCustomData> data, const std::function<void()>& onComplete = {},
                       const std::function<void()>& onFailed = {}) {
        CustomData = data ? std::move(data) : CarCustomData::GetDefaultData(CarId);
        (void)onFailed;
        if (onComplete) onComplete();
    }
    void ApplyDefaultData() { ApplySaveData(CarCustomData::GetDefaultData(CarId)); }
};

}  // namespace XQ::CarCustomization

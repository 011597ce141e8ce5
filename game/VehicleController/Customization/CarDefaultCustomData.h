#pragma once
// The resource asset "Car-Default-Custom-Data": the default look of every car model, by the
// car's catalogue id. Loaded on first use; a missing asset is looked for again at every use.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "game/Common/Util/CachedAsset.h"
#include "game/VehicleController/Customization/CarCustomData.h"

namespace XQ::CarCustomization {

class CarDefaultCustomData : public XQ::Common::SharedAsset<CarDefaultCustomData> {
public:
    static constexpr const char* kResourceName = "Car-Default-Custom-Data";
    static constexpr const char* kMissingError = "[XQ] FETAL ERROR: CarDefaultCustomData NOT Found !!!";

    struct DefaultCustomData {
        std::string CarUnifiedId;
        std::shared_ptr<CarCustomData> Data = std::make_shared<CarCustomData>();
        ENGINE_FIELDS(CarUnifiedId, Data)
    };

    std::vector<DefaultCustomData> DefaultData;
    ENGINE_FIELDS(DefaultData)

    // A copy of the first entry whose id matches exactly, else a default record; never null,
    // also when the asset is missing.
    static std::shared_ptr<CarCustomData> GetCustomData(std::string_view carUnifiedId);
};

}  // namespace XQ::CarCustomization

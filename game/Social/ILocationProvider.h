#pragma once
// One IP-geolocation web service, asked once per call.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "game/Common/Util/AsyncTask.h"
#include "game/Social/DataModels/LocationInfo.h"

namespace XQ::Social {

using CountryCodeAnswer = std::pair<int32_t, std::optional<std::string>>;
using LocationAnswer = std::pair<int32_t, DataModels::LocationInfo>;

class ILocationProvider {
public:
    virtual ~ILocationProvider() = default;
    // (HTTP status, the answer's country code or none). Faults on an answer that is not JSON.
    virtual AsyncTask<CountryCodeAnswer> GetCountryCodeAsync() = 0;
    // (HTTP status, the mapped location; an empty one unless the status is 200).
    virtual AsyncTask<LocationAnswer> GetLocationInfoAsync() = 0;
    virtual const char* TypeName() const = 0;
};

}  // namespace XQ::Social

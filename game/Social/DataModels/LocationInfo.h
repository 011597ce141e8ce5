#pragma once
// The player's location as the geolocation look-up reports it. "N/A" stands for an unknown
// city, country or time zone and "XX" for an unknown country code. FetchAsync asks
// UserLocationProvider unless a test replaced the source; a failed look-up faults the task (so
// the record's country stays as it is and is asked again at the next start).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "game/Common/DataTypes/UDateTime.h"
#include "game/Common/Util/AsyncTask.h"

namespace XQ::Social::DataModels {

class LocationInfo {
public:
    std::string City = "N/A";
    std::string Country = "N/A";
    std::string CountryCode = "XX";  // two letters as the services send them
    double Latitude = 0.0;
    double Longitude = 0.0;
    std::string TimeZone = "N/A";
    std::vector<XQ::Common::UDateTime> Sessions;  // nothing fills it
    ENGINE_FIELDS(City, Country, CountryCode, Latitude, Longitude, TimeZone, Sessions)

    using Source = std::function<XQ::AsyncTask<LocationInfo>(bool fallbackToLocalCulture)>;

    // Completes on the main thread with the location, or faulted when none was found.
    static XQ::AsyncTask<LocationInfo> FetchAsync(bool fallbackToLocalCulture);
    // Replaces the look-up (tests); null restores UserLocationProvider.
    static void SetSource(Source source);
    static void ResetStatics();
};

}  // namespace XQ::Social::DataModels

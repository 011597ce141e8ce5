#pragma once
// The player's country from the public IP address: the four services are asked one after
// another in a fixed order, and the first answer with status 200 and a plain country code
// (two upper-case letters) wins. When none answers, the system region is the last fallback.
// A service whose answer is not JSON ends the look-up (the task faults and the later services
// are not asked); the caller keeps what it had and tries again another time.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Common/Util/AsyncTask.h"
#include "game/Social/DataModels/LocationInfo.h"
#include "game/Social/ILocationProvider.h"

namespace XQ::Social {

class UserLocationProvider {
public:
    static AsyncTask<DataModels::LocationInfo> GetUserLocationInfo(bool fallbackToLocalCulture);
    static AsyncTask<std::string> GetCountryCodeAsync(bool fallbackToLocalCulture);
    // Diagnostic: asks every service and logs what each gave.
    static AsyncTask<void> TestAllProviders();
    // A new list of the four services, in their order, on every call.
    static std::vector<std::unique_ptr<ILocationProvider>> GetLocationProviders();

    // Exactly two upper-case ASCII letters.
    static bool IsPlainCountryCode(std::string_view code);
};

}  // namespace XQ::Social

#pragma once
// Where the IP-geolocation services live and how much of their answers is read: the resource
// "UserLocationSettings" (content/UserLocationSettings.json). The shipped addresses are on the
// reserved ".invalid" domain: a service there is never asked, so the look-up falls back to
// the system region until a player sets real addresses.
#include <string>

#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"

namespace XQ::Social {

struct UserLocationSettings : engine::ScriptableObject {
    // Base addresses (scheme, host and an optional path prefix); each service adds its path.
    std::string MyIpAddress = "https://myip.example.invalid";
    std::string FreeGeoIpAddress = "https://freegeoip.example.invalid";
    std::string IpApiAddress = "https://ipapi.example.invalid";
    std::string SeeIpAddress = "https://seeip.example.invalid";
    // The second service's key, 8-4-4-4-12 hexadecimal digits; the service is skipped without one.
    std::string FreeGeoIpApiKey;
    int MaxAnswerBytes = 16 * 1024;
    float TimeoutSeconds = 10.0f;
    ENGINE_FIELDS(MyIpAddress, FreeGeoIpAddress, IpApiAddress, SeeIpAddress, FreeGeoIpApiKey, MaxAnswerBytes,
                  TimeoutSeconds)
};

}  // namespace XQ::Social

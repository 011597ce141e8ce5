#pragma once
// Settings every advert request carries.
#include <string>
#include <vector>

namespace engine::ads {

enum class TagForChildDirectedTreatment { Unspecified, False, True };
enum class TagForUnderAgeOfConsent { Unspecified, False, True };

struct RequestConfiguration {
    // Devices that get test adverts. The stand-in serves only test adverts anyway; the ids are kept
    // so callers can read back what they set.
    std::vector<std::string> testDeviceIds;
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    TagForUnderAgeOfConsent tagForUnderAgeOfConsent = TagForUnderAgeOfConsent::Unspecified;
    std::string maxAdContentRating;
};

}  // namespace engine::ads

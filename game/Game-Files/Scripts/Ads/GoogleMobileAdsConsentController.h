#pragma once
// Gathers the user's consent for adverts through the SDK's consent form, and opens the privacy
// options form through which the user changes an earlier answer.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

class GoogleMobileAdsConsentController : public engine::Component {
    ENGINE_COMPONENT(GoogleMobileAdsConsentController)
public:
    // Gets an error text, or none on success.
    using Completion = std::function<void(std::optional<std::string> error)>;

    // True when adverts may be requested (consent obtained or not needed).
    static bool CanRequestAds();
    void GatherConsent(Completion onComplete);
    void ShowPrivacyOptionsForm(Completion onComplete);
    void ResetConsentInformation();
};

#pragma once
// The consent form and the privacy-options form, drawn as our own dialogs (AdOverlay). Either
// answer ("Consent" or "Do not consent") obtains consent; the second limits adverts.
#include <functional>
#include <memory>
#include <optional>

#include "engine/ads/ConsentInformation.h"

namespace engine::ads {

class ConsentForm : public std::enable_shared_from_this<ConsentForm> {
public:
    using LoadCallback = std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)>;

    // Loads the form; an error when consent information was not updated or no form is needed.
    static void Load(LoadCallback onLoaded);
    // Shows the form once; the completion runs when the user has answered.
    void Show(FormCallback onDismissed);

    // Loads and shows the form when the consent status is Required; else answers at once.
    static void LoadAndShowConsentFormIfRequired(FormCallback onDismissed);
    // The form through which the user changes an earlier answer; an error when not required.
    static void ShowPrivacyOptionsForm(FormCallback onDismissed);

    ConsentForm() = default;

private:
    bool used_ = false;
};

}  // namespace engine::ads

/*
 * Wraps the SDK's consent calls so that callers get one optional error text, with none meaning
 * success. GatherConsent first updates the consent information and shows a form only if adverts
 * may not be requested yet. The class keeps no state of its own: the consent status is asked of
 * the SDK each time.
 */
#include "game/Game-Files/Scripts/Ads/GoogleMobileAdsConsentController.h"

#include "engine/ads/ConsentForm.h"
#include "engine/ads/ConsentInformation.h"
#include "engine/core/Log.h"

namespace {
std::optional<std::string> Message(const std::optional<engine::ads::FormError>& error) {
    if (!error) return std::nullopt;
    return error->message;
}
}  // namespace

bool GoogleMobileAdsConsentController::CanRequestAds() {
    return engine::ads::ConsentInformation::CanRequestAds();
}

void GoogleMobileAdsConsentController::GatherConsent(Completion onComplete) {
    engine::Log::Info("Gathering consent.");
    engine::ads::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    parameters.consentDebugSettings = engine::ads::ConsentDebugSettings{engine::ads::DebugGeography::Disabled, {}};
    engine::ads::ConsentInformation::Update(parameters, [onComplete](std::optional<engine::ads::FormError> error) {
        // The one way out for every branch below, so a null onComplete is checked in a single
        // place.
        auto done = [onComplete](std::optional<std::string> text) {
            if (onComplete) onComplete(std::move(text));
        };
        // A failed update is reported at once, without trying the form.
        if (error) return done(error->message);
        // Checked after the update, so it uses the refreshed status. When adverts are already
        // allowed, the form step is skipped and success is reported.
        if (CanRequestAds()) return done(std::nullopt);
        // Completion waits for the form step: it runs from this callback, with the form's error
        // text or none.
        engine::ads::ConsentForm::LoadAndShowConsentFormIfRequired(
            [done](std::optional<engine::ads::FormError> formError) { done(Message(formError)); });
    });
}

void GoogleMobileAdsConsentController::ShowPrivacyOptionsForm(Completion onComplete) {
    engine::Log::Info("Showing privacy options form.");
    engine::ads::ConsentForm::ShowPrivacyOptionsForm([onComplete](std::optional<engine::ads::FormError> error) {
        if (onComplete) onComplete(Message(error));
    });
}

void GoogleMobileAdsConsentController::ResetConsentInformation() {
    engine::ads::ConsentInformation::Reset();
}

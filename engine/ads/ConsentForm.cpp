/*
 * Loads consent forms and puts them up as overlay dialogs, recording the user's choice in
 * ConsentInformation. Loading waits out a configured latency and then yields either a form or an
 * error. The convenience entry chains load and show only when consent is still required, and the
 * privacy form skips the loading step. Outcomes reach the caller through the runtime's event
 * delivery.
 */
#include "engine/ads/ConsentForm.h"

#include "engine/ads/AdOverlay.h"
#include "engine/ads/AdsRuntime.h"
#include "engine/ads/AdsSettings.h"
#include "engine/core/Log.h"

namespace engine::ads {
namespace {

void Answer(const FormCallback& cb, std::optional<FormError> error) {
    // An empty callback is accepted and simply gets no answer.
    if (cb) AdsRuntime::Get().Raise([cb, error] { cb(error); });
}

// Puts up a dialog of `kind`; the user's answer is recorded and reported to `cb`.
void PresentForm(DialogKind kind, FormCallback cb) {
    bool shown = AdOverlay::PresentDialog(kind, [cb](bool personalised) {
        // Recorded before the answer is raised, so the callback already sees the consent status as
        // Obtained.
        ConsentInformation::RecordAnswer(personalised);
        Answer(cb, std::nullopt);
    });
    // A refused dialog never runs the lambda above, so the caller is answered here instead.
    if (!shown) Answer(cb, FormError{FormErrorCode::InvalidOperation, "Another consent form is showing."});
}

}  // namespace

void ConsentForm::Load(LoadCallback onLoaded) {
    AdsRuntime::Get().After(AdsSettings::Current().consent.formLoadLatency, [onLoaded] {
        // Settings and consent state are read when the latency has passed, not when Load was
        // called, so an update that finishes in between still counts.
        const ConsentSettings& c = AdsSettings::Current().consent;
        std::shared_ptr<ConsentForm> form;
        std::optional<FormError> error;
        // The configured failure comes first and wins whatever the consent state is.
        if (c.formLoadErrorCode != 0) {
            error = FormError{c.formLoadErrorCode, c.formLoadErrorMessage.empty()
                                                       ? std::string("The consent form failed to load.")
                                                       : c.formLoadErrorMessage};
        } else if (!ConsentInformation::updated()) {
            error = FormError{FormErrorCode::InvalidOperation, "Consent information has not been updated."};
        } else if (!ConsentInformation::IsConsentFormAvailable()) {
            error = FormError{FormErrorCode::NotAvailable, "No consent form is available."};
        } else {
            form = std::make_shared<ConsentForm>();
        }
        if (error) Log::Info("[Ads] Consent form failed to load: " + error->message);
        // Exactly one of `form` and `error` is set at this point.
        if (onLoaded) AdsRuntime::Get().Raise([onLoaded, form, error] { onLoaded(form, error); });
    });
}

void ConsentForm::Show(FormCallback onDismissed) {
    if (used_)
        return Answer(onDismissed,
                      FormError{FormErrorCode::AlreadyUsed, "The consent form was already shown."});
    // Set before the dialog goes up, so a second Show() while the first is open gets AlreadyUsed.
    used_ = true;
    PresentForm(DialogKind::Consent, std::move(onDismissed));
}

void ConsentForm::LoadAndShowConsentFormIfRequired(FormCallback onDismissed) {
    ConsentStatus status = ConsentInformation::consentStatus();
    // A status restored from an earlier run is not enough: an update must have succeeded since the
    // last start or reset.
    if (!ConsentInformation::updated()) {
        return Answer(onDismissed, FormError{FormErrorCode::InvalidOperation,
                                             "Consent information has not been updated."});
    }
    // Obtained and NotRequired end here without an error, as there is nothing to ask.
    if (status != ConsentStatus::Required) return Answer(onDismissed, std::nullopt);
    Load([onDismissed](std::shared_ptr<ConsentForm> form, std::optional<FormError> error) {
        // Without a form, the load error is passed on as the final answer.
        if (!form) return Answer(onDismissed, error);
        form->Show(onDismissed);
    });
}

void ConsentForm::ShowPrivacyOptionsForm(FormCallback onDismissed) {
    // This status is not restored from storage and starts as Unknown, so the form is refused until
    // an update has succeeded.
    if (ConsentInformation::privacyOptionsRequirementStatus() != PrivacyOptionsRequirementStatus::Required) {
        return Answer(onDismissed, FormError{FormErrorCode::InvalidOperation,
                                             "The privacy options form is not required."});
    }
    PresentForm(DialogKind::PrivacyOptions, std::move(onDismissed));
}

}  // namespace engine::ads

/*
 * Walks the consent flow: an update finds out whether consent is needed, a form asks the user, and
 * the outcome decides whether adverts may be requested. Settings stand in for the region, the
 * device and any failure, and must be in place before the call they affect. Callbacks are
 * collected in small answer objects and read after the player loop has been stepped past the 0.1 s
 * latencies.
 */
#include "AdsTestUtil.h"
#include "engine/ads/AdOverlay.h"
#include "engine/ads/ConsentForm.h"
#include "engine/ads/ConsentInformation.h"

using namespace engine::ads;

namespace {
// Tells a callback that has not come yet from one that came without an error; a missing error
// alone would not show the difference.
struct Answer {
    bool called = false;
    std::optional<FormError> error;
    // The callback captures this object's address, so the object must stay where it is until the
    // answer has come.
    FormCallback cb() {
        return [this](std::optional<FormError> e) {
            called = true;
            error = e;
        };
    }
};
}  // namespace

TEST_F(AdsTest, ConsentRequiredFormShownThenAdsAllowed) {
    AdsSettings::Edit().consent.geography = "EEA";
    EXPECT_FALSE(ConsentInformation::CanRequestAds());
    Answer update;
    ConsentInformation::Update({}, update.cb());
    Seconds(0.2f);
    ASSERT_TRUE(update.called);
    EXPECT_FALSE(update.error);
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Required);
    EXPECT_STREQ(ConsentStatusName(ConsentInformation::consentStatus()), "Required");
    // Knowing that consent is required is not enough; requests stay barred until the user has
    // answered.
    EXPECT_FALSE(ConsentInformation::CanRequestAds());

    Answer form;
    ConsentForm::LoadAndShowConsentFormIfRequired(form.cb());
    Seconds(0.2f);
    auto dialog = AdOverlay::dialog();
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->kind, DialogKind::Consent);
    ASSERT_EQ(dialog->buttons.size(), 2u);
    // The form's callback reports the end of the dialog, not its appearance.
    EXPECT_FALSE(form.called);                  // waits for the user
    EXPECT_TRUE(AdOverlay::Tap({1.0f, 1.0f}));  // modal: a tap beside it changes nothing
    EXPECT_TRUE(AdOverlay::dialogShowing());

    const engine::Rect consent = dialog->buttons[1].rect;
    EXPECT_EQ(dialog->buttons[1].id, "consent");
    EXPECT_TRUE(AdOverlay::Tap(consent.center()));
    EXPECT_FALSE(AdOverlay::dialogShowing());
    // The dialog is gone at once, but the callback is checked only after further frames have run.
    Seconds(0.1f);
    ASSERT_TRUE(form.called);
    EXPECT_FALSE(form.error);
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Obtained);
    EXPECT_TRUE(ConsentInformation::CanRequestAds());
    EXPECT_TRUE(ConsentInformation::personalisedAds());

    // The answer is kept: a later run may request adverts before its own update answers, and
    // its update finds consent obtained.
    engine::PlayerLoop::ResetAll();
    // No update has run since the reset, so this can only rest on the stored answer.
    EXPECT_TRUE(ConsentInformation::CanRequestAds());
    Answer again;
    ConsentInformation::Update({}, again.cb());
    Seconds(0.2f);
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Obtained);

    // The privacy options form lets the user change the answer.
    Answer privacy;
    ConsentForm::ShowPrivacyOptionsForm(privacy.cb());
    // No time is stepped here: this form is on screen as soon as the call returns, unlike the one
    // above, which has to load first.
    ASSERT_TRUE(AdOverlay::dialog().has_value());
    EXPECT_EQ(AdOverlay::dialog()->kind, DialogKind::PrivacyOptions);
    EXPECT_TRUE(AdOverlay::PressDialogButton("decline"));
    Seconds(0.1f);
    EXPECT_TRUE(privacy.called);
    EXPECT_FALSE(privacy.error);
    // Declining only turns off personalised adverts. It is still an answer, so adverts may be
    // requested.
    EXPECT_FALSE(ConsentInformation::personalisedAds());
    EXPECT_TRUE(ConsentInformation::CanRequestAds());

    ConsentInformation::Reset();
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(ConsentInformation::CanRequestAds());
    // Resetting the engine again shows that the stored answer is gone too, not just the state in
    // memory.
    engine::PlayerLoop::ResetAll();
    EXPECT_FALSE(ConsentInformation::CanRequestAds());
}

TEST_F(AdsTest, ConsentNotRequiredOutsideRegulatedRegions) {
    AdsSettings::Edit().consent.geography = "NotEEA";
    Answer update, form, privacy;
    ConsentInformation::Update({}, update.cb());
    Seconds(0.2f);
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::NotRequired);
    EXPECT_TRUE(ConsentInformation::CanRequestAds());
    // Where no consent is needed, this form finishes without a dialog or an error, while the
    // privacy options form, having nothing to offer, reports an invalid operation.
    ConsentForm::LoadAndShowConsentFormIfRequired(form.cb());
    ConsentForm::ShowPrivacyOptionsForm(privacy.cb());
    Seconds(0.2f);
    EXPECT_FALSE(AdOverlay::dialogShowing());
    EXPECT_TRUE(form.called);
    EXPECT_FALSE(form.error);
    ASSERT_TRUE(privacy.error.has_value());
    EXPECT_EQ(privacy.error->errorCode, FormErrorCode::InvalidOperation);
}

TEST_F(AdsTest, DebugGeographyOnlyOnTestDevices) {
    // A reference to the live settings, so later changes through it reach the next call.
    ConsentSettings& c = AdsSettings::Edit().consent;
    c.geography = "NotEEA";
    c.isTestDevice = false;
    ConsentRequestParameters p;
    // The debug region would make consent required, but this device is neither marked as a test
    // device nor on the list. The update falls back to the set region and needs no consent.
    p.consentDebugSettings = ConsentDebugSettings{DebugGeography::EEA, {"someone-else"}};
    // Callers that do not want the answer may pass a null callback.
    ConsentInformation::Update(p, nullptr);
    Seconds(0.2f);
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::NotRequired);
    EXPECT_TRUE(logs.Contains("not a test device"));

    // With the device's own id on the list, the same request now takes the debug region, although
    // isTestDevice is still false.
    p.consentDebugSettings->testDeviceHashedIds.push_back(c.deviceHashedId);
    ConsentInformation::Update(p, nullptr);
    Seconds(0.2f);
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Required);
}

TEST_F(AdsTest, ConsentFailuresReachTheCaller) {
    ConsentSettings& c = AdsSettings::Edit().consent;
    c.updateErrorCode = FormErrorCode::Network;
    c.updateErrorMessage = "Offline.";
    Answer update;
    ConsentInformation::Update({}, update.cb());
    Seconds(0.2f);
    ASSERT_TRUE(update.error.has_value());
    EXPECT_EQ(update.error->message, "Offline.");
    // A failed update leaves the status unknown rather than guessing one.
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Unknown);

    // The form needs an update first, then fails to load as set.
    Answer early;
    ConsentForm::LoadAndShowConsentFormIfRequired(early.cb());
    Seconds(0.1f);
    ASSERT_TRUE(early.error.has_value());

    // Clearing the update error lets this update succeed, so the error checked below comes from
    // loading the form.
    c.updateErrorCode = 0;
    c.formLoadErrorCode = FormErrorCode::Internal;
    ConsentInformation::Update({}, nullptr);
    Seconds(0.2f);
    Answer form;
    ConsentForm::LoadAndShowConsentFormIfRequired(form.cb());
    Seconds(0.2f);
    ASSERT_TRUE(form.error.has_value());
    EXPECT_EQ(form.error->errorCode, FormErrorCode::Internal);
    EXPECT_FALSE(AdOverlay::dialogShowing());
    // A form that could not be shown gives no consent, so requests stay barred.
    EXPECT_FALSE(ConsentInformation::CanRequestAds());
}

TEST_F(AdsTest, ConsentFormShowsOnce) {
    ConsentInformation::Update({}, nullptr);
    Seconds(0.2f);
    std::shared_ptr<ConsentForm> form;
    ConsentForm::Load([&](std::shared_ptr<ConsentForm> f, std::optional<FormError>) { form = f; });
    Seconds(0.2f);
    ASSERT_TRUE(form);
    Answer first, second;
    form->Show(first.cb());
    AdOverlay::PressDialogButton("consent");
    // The same form object again: its one showing was used up by the first call, so this one
    // answers with an error.
    form->Show(second.cb());
    Seconds(0.1f);
    EXPECT_FALSE(first.error);
    ASSERT_TRUE(second.error.has_value());
    EXPECT_EQ(second.error->errorCode, FormErrorCode::AlreadyUsed);
}

/*
 * Updates the consent information, then loads a consent form and shows it while consent is still
 * required. The steps are chained through callbacks: Start leads to LoadConsentForm, and a form
 * that closes without error leads back to it. The loop ends when the status is no longer
 * "required", when no form arrives or when a step reports an error. Callbacks do nothing once the
 * component is gone.
 */
#include "game/Game-Files/Scripts/Ads/GDPRManager.h"

#include "engine/core/Log.h"

void GDPRManager::DebugLog(const std::string& text) const {
    if (IsDebugMode) engine::Log::Info(text);
}

void GDPRManager::Start() {
    engine::ads::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    // Outside debug mode the test geography and device ids are left unset, whatever the scene's
    // fields hold.
    if (IsDebugMode) parameters.consentDebugSettings = engine::ads::ConsentDebugSettings{debugGeography, testDeviceHashedIds};
    DebugLog("UmpManager:Start");
    engine::Ref<GDPRManager> self(this);
    engine::ads::ConsentInformation::Update(parameters, [self](std::optional<engine::ads::FormError> error) {
        GDPRManager* m = self.get();
        if (!m) return;
        // An error ends the flow here with no retry, and its message is seen only in debug mode.
        if (error) return m->DebugLog(error->message);
        m->DebugLog("UmpManager:OnConsentInfoUpdated");
        m->LoadConsentForm();
    });
}

void GDPRManager::LoadConsentForm() {
    DebugLog("UmpManager:LoadConsentForm");
    engine::Ref<GDPRManager> self(this);
    engine::ads::ConsentForm::Load(
        [self](std::shared_ptr<engine::ads::ConsentForm> form, std::optional<engine::ads::FormError> error) {
            GDPRManager* m = self.get();
            if (!m) return;
            if (error) return m->DebugLog(error->message);
            m->consentForm_ = form;
            m->DebugLog("UmpManager:OnLoadConsentForm");
            if (form && engine::ads::ConsentInformation::consentStatus() == engine::ads::ConsentStatus::Required) {
                form->Show([self](std::optional<engine::ads::FormError> showError) {
                    GDPRManager* g = self.get();
                    if (!g) return;
                    if (showError) return g->DebugLog(showError->message);
                    g->DebugLog("UmpManager:OnShowForm");
                    // Loads again so that the status is read afresh after the user's answer; a
                    // form is shown again only if it is still "required".
                    g->LoadConsentForm();
                });
            }
        });
}

/*
 * Tracks whether the user's consent is needed and given, and so whether adverts may be requested.
 * One shared state is restored from local storage on first access, refreshed by Update after a
 * configured latency, and changed by the user's answer to a form. Update picks a geography,
 * derives the status from it and stores the result before answering its callers. Calls made while
 * an update is running join it instead of starting another.
 */
#include "engine/ads/ConsentInformation.h"

#include <algorithm>

#include "engine/ads/AdsRuntime.h"
#include "engine/ads/AdsSettings.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"

namespace engine::ads {
namespace {

// An answer stored by an earlier run is found only under these same keys, so renaming one loses
// it.
constexpr const char* kStatusKey = "ads.consent.status";
constexpr const char* kPersonalisedKey = "ads.consent.personalised";

struct State {
    bool restored = false;
    ConsentStatus status = ConsentStatus::Unknown;
    PrivacyOptionsRequirementStatus privacy = PrivacyOptionsRequirementStatus::Unknown;
    bool formAvailable = false;
    bool updated = false;
    bool updating = false;
    // Kept apart from `status`, so an update can tell a user who has already chosen from one who
    // still has to be asked.
    bool answered = false;
    bool personalised = false;
    // Callers to answer when the running update ends.
    std::vector<FormCallback> waiting;
};

State& S() {
    static State s;
    static bool hooked = [] {
        // Also drops the waiting callers and clears `updating`, in step with the runtime, which
        // drops its queued work at a reset. As `restored` is cleared too, the next access reads
        // storage again.
        PlayerLoop::AddResetHook([] { S() = State{}; });
        return true;
    }();
    (void)hooked;
    if (!s.restored) {
        s.restored = true;
        // What an earlier run learnt: adverts may be requested before this run's update answers.
        if (AdsSettings::Current().consent.persist && PlayerPrefs::HasKey(kStatusKey)) {
            // Only Obtained and NotRequired are taken over. A stored Required leaves the status
            // Unknown until an update answers, and `updated` stays false in either case.
            int stored = PlayerPrefs::GetInt(kStatusKey, 0);
            if (stored == static_cast<int>(ConsentStatus::Obtained)) {
                s.status = ConsentStatus::Obtained;
                s.answered = true;
                s.personalised = PlayerPrefs::GetInt(kPersonalisedKey, 0) != 0;
            } else if (stored == static_cast<int>(ConsentStatus::NotRequired)) {
                s.status = ConsentStatus::NotRequired;
            }
        }
    }
    return s;
}

void Store(const State& s) {
    if (!AdsSettings::Current().consent.persist) return;
    // The status is stored as its enum number, so reordering ConsentStatus would change the
    // meaning of values already saved.
    PlayerPrefs::SetInt(kStatusKey, static_cast<int>(s.status));
    PlayerPrefs::SetInt(kPersonalisedKey, s.personalised ? 1 : 0);
}

bool NeedsConsent(const std::string& geography) {
    // The match is exact: any other text counts as a place where no consent is needed.
    return geography == "EEA" || geography == "RegulatedUSState";
}

// These names must match the strings NeedsConsent compares, because the result is passed on to it.
const char* GeographyName(DebugGeography g) {
    switch (g) {
        case DebugGeography::EEA:
            return "EEA";
        case DebugGeography::NotEEA:
            return "NotEEA";
        case DebugGeography::RegulatedUSState:
            return "RegulatedUSState";
        case DebugGeography::Other:
            return "Other";
        case DebugGeography::Disabled:
            break;
    }
    return "";
}

// Debug geography applies only when it is set and the device is a test device by flag or by
// listing. With geography "EEA", a debug value of NotEEA and isTestDevice false, a listed device
// gets "NotEEA", while an unlisted one gets a warning and "EEA".
std::string GeographyFor(const ConsentRequestParameters& p) {
    const ConsentSettings& c = AdsSettings::Current().consent;
    if (!p.consentDebugSettings || p.consentDebugSettings->debugGeography == DebugGeography::Disabled)
        return c.geography;
    const auto& ids = p.consentDebugSettings->testDeviceHashedIds;
    bool listed = std::find(ids.begin(), ids.end(), c.deviceHashedId) != ids.end();
    if (!c.isTestDevice && !listed) {
        Log::Warning("[Ads] Debug geography ignored: this device is not a test device (hashed id \"" +
                     c.deviceHashedId + "\").");
        return c.geography;
    }
    return GeographyName(p.consentDebugSettings->debugGeography);
}

}  // namespace

const char* ConsentStatusName(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::NotRequired:
            return "NotRequired";
        case ConsentStatus::Required:
            return "Required";
        case ConsentStatus::Obtained:
            return "Obtained";
        case ConsentStatus::Unknown:
            break;
    }
    return "Unknown";
}

const char* PrivacyOptionsRequirementStatusName(PrivacyOptionsRequirementStatus status) {
    switch (status) {
        case PrivacyOptionsRequirementStatus::NotRequired:
            return "NotRequired";
        case PrivacyOptionsRequirementStatus::Required:
            return "Required";
        case PrivacyOptionsRequirementStatus::Unknown:
            break;
    }
    return "Unknown";
}

void ConsentInformation::Update(const ConsentRequestParameters& parameters, FormCallback onComplete) {
    State& s = S();
    // Queued before the check below, so a caller who joins a running update is answered with it.
    // That update keeps the parameters of the call that started it.
    s.waiting.push_back(std::move(onComplete));
    if (s.updating) return;
    s.updating = true;
    const ConsentSettings& c = AdsSettings::Current().consent;
    AdsRuntime::Get().After(c.updateLatency, [parameters] {
        State& st = S();
        // The flag is cleared and the list taken over before any callback runs, so a callback that
        // calls Update starts a new one and waits for that one's answer.
        st.updating = false;
        auto callbacks = std::move(st.waiting);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly.
        st.waiting.clear();
        const ConsentSettings& cs = AdsSettings::Current().consent;
        std::optional<FormError> error;
        // A failure changes neither status nor `updated`, so what an earlier update or run
        // established still holds.
        if (cs.updateErrorCode != 0) {
            error = FormError{cs.updateErrorCode, cs.updateErrorMessage.empty()
                                                      ? std::string("Consent information update failed.")
                                                      : cs.updateErrorMessage};
            Log::Info("[Ads] Consent update failed: " + error->message);
        } else {
            std::string geography = GeographyFor(parameters);
            if (NeedsConsent(geography)) {
                // An earlier answer is honoured instead of asking again. After a restored
                // Obtained, an update for "EEA" gives Obtained; after a restored NotRequired,
                // `answered` is false and it gives Required.
                st.status = st.answered ? ConsentStatus::Obtained : ConsentStatus::Required;
                st.privacy = PrivacyOptionsRequirementStatus::Required;
                st.formAvailable = true;
            } else {
                // `answered` is left as it is, so a later update in this run for a place that
                // needs consent still finds the user's choice.
                st.status = ConsentStatus::NotRequired;
                st.privacy = PrivacyOptionsRequirementStatus::NotRequired;
                st.formAvailable = false;
            }
            st.updated = true;
            Store(st);
            Log::Info(std::string("[Ads] Consent updated for ") + geography + ": " +
                      ConsentStatusName(st.status) + ".");
        }
        // Raised after the state is complete and stored, so callbacks can query the new status.
        // Each caller gets the same error, or none.
        for (auto& cb : callbacks)
            if (cb) AdsRuntime::Get().Raise([cb, error] { cb(error); });
    });
}

bool ConsentInformation::CanRequestAds() {
    ConsentStatus st = S().status;
    // A status restored from an earlier run counts too, so this can be true before this run's
    // update.
    return st == ConsentStatus::Obtained || st == ConsentStatus::NotRequired;
}

ConsentStatus ConsentInformation::consentStatus() {
    return S().status;
}

PrivacyOptionsRequirementStatus ConsentInformation::privacyOptionsRequirementStatus() {
    return S().privacy;
}

bool ConsentInformation::IsConsentFormAvailable() {
    return S().formAvailable;
}

bool ConsentInformation::personalisedAds() {
    return S().personalised;
}

bool ConsentInformation::updated() {
    return S().updated;
}

void ConsentInformation::Reset() {
    State& s = S();
    auto waiting = std::move(s.waiting);
    bool updating = s.updating;
    s = State{};
    // Stops the next access from reading a stored answer back into the cleared state.
    s.restored = true;
    // An update under way still answers its callers.
    s.waiting = std::move(waiting);
    // Kept together with the list, since the queued work is still pending: clearing it would let
    // the next Update queue a second one beside it.
    s.updating = updating;
    if (AdsSettings::Current().consent.persist) {
        PlayerPrefs::DeleteKey(kStatusKey);
        PlayerPrefs::DeleteKey(kPersonalisedKey);
    }
}

void ConsentInformation::RecordAnswer(bool personalised) {
    State& s = S();
    s.answered = true;
    s.personalised = personalised;
    // Either choice counts as Obtained and allows requests; only `personalised` tells them apart.
    s.status = ConsentStatus::Obtained;
    Store(s);
    Log::Info(std::string("[Ads] Consent answered: ") + (personalised ? "personalised" : "limited") +
              " adverts.");
}

}  // namespace engine::ads

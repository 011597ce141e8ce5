#pragma once
// The user's consent for adverts: updated from the (stand-in) consent service, answered through
// the consent form (ConsentForm), and kept in local storage across runs. Main thread only.
//
//   engine::ads::ConsentInformation::Update({}, [](std::optional<engine::ads::FormError> error) {
//       if (!error) engine::ads::ConsentForm::LoadAndShowConsentFormIfRequired(...);
//   });
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::ads {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
// "Unknown", "NotRequired", "Required", "Obtained".
const char* ConsentStatusName(ConsentStatus status);

enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };
const char* PrivacyOptionsRequirementStatusName(PrivacyOptionsRequirementStatus status);

// Where a test device pretends to be. Honoured only on test devices.
enum class DebugGeography { Disabled, EEA, NotEEA, RegulatedUSState, Other };

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    std::optional<ConsentDebugSettings> consentDebugSettings;
};

struct FormErrorCode {
    static constexpr int Internal = 1;
    static constexpr int Network = 2;
    static constexpr int NotAvailable = 3;
    static constexpr int InvalidOperation = 4;
    static constexpr int AlreadyUsed = 5;
};

struct FormError {
    int errorCode = FormErrorCode::Internal;
    std::string message;
};

using FormCallback = std::function<void(std::optional<FormError>)>;

class ConsentInformation {
public:
    // Asks the consent service what this user needs; the completion gets an error or none.
    static void Update(const ConsentRequestParameters& parameters, FormCallback onComplete);
    // True once consent was obtained or is not required (also from an earlier run, before Update).
    static bool CanRequestAds();
    static ConsentStatus consentStatus();
    static PrivacyOptionsRequirementStatus privacyOptionsRequirementStatus();
    static bool IsConsentFormAvailable();
    // Whether the user agreed to personalised adverts in the form (false: limited adverts).
    static bool personalisedAds();
    // Forgets the consent and the stored answer.
    static void Reset();

    // For ConsentForm: records the user's answer.
    static void RecordAnswer(bool personalised);
    // True when Update has answered in this run.
    static bool updated();
};

}  // namespace engine::ads

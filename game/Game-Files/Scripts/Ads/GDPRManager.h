#pragma once
// The older consent flow: updates the consent information when its scene starts and shows the
// consent form for as long as the status stays "required". Its log lines appear only in debug
// mode.
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ConsentForm.h"
#include "engine/ads/ConsentInformation.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

class GDPRManager : public engine::Component {
    ENGINE_COMPONENT(GDPRManager)
public:
    std::vector<std::string> testDeviceHashedIds;
    engine::ads::DebugGeography debugGeography = engine::ads::DebugGeography::EEA;
    bool IsDebugMode = false;
    ENGINE_FIELDS(testDeviceHashedIds, debugGeography, IsDebugMode)

    void Start() override;
    void LoadConsentForm();

private:
    void DebugLog(const std::string& text) const;
    std::shared_ptr<engine::ads::ConsentForm> consentForm_;
};

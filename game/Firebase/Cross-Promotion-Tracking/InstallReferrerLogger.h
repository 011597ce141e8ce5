#pragma once
// Reads, once per installation, where the install came from (the store's install referrer,
// through the phone's helper class) and logs it as the event "cross_promo_install". The
// cross-promotion banners' store links carry their campaign in the referrer. Once logged, the
// logger's object removes itself at creation in every later run.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "game/Firebase/Cross-Promotion-Tracking/InstallReferrerNative.h"

namespace XQ {

class InstallReferrerLogger : public engine::Component {
    ENGINE_COMPONENT(InstallReferrerLogger)
public:
    static constexpr const char* kObjectName = "[INSTALL_REFERRER_LOGGER]";
    static constexpr const char* kCallbackName = "OnInfoReceived";
    static constexpr const char* kLoggedKey = "i_lo_gg_e__AAd";

    struct ReferralInstallInfo {
        std::optional<std::string> Source;
        std::optional<std::string> Medium;
        std::optional<std::string> Campaign;
        std::optional<std::string> Version;
        std::string ToJson() const;
    };

    std::shared_ptr<InstallReferrerNative::Helper> installReferrerHelper;

    // Over the storage key: true when it holds 1.
    static bool logged();
    static void set_logged(bool value);

    // The referrer address of the phone's object; "" without one.
    std::string GetInstallReferrer();
    // The phone's answer: "<version>||<referrer address>".
    void OnInfoReceived(const std::string& combinedInfo);
    static ReferralInstallInfo GetReferralInfo(const std::string& referrerUrl, const std::string& version);
    // Query pairs of an address: leading '?' removed, empty pieces dropped, split at the first
    // '=', values percent-decoded, later keys replacing earlier ones.
    static std::map<std::string, std::string> ParseQueryString(const std::string& url);

    void Awake() override;
    void Start() override;
};

}  // namespace XQ

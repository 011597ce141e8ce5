#pragma once
// Opens another app's store page, optionally with a cross-promotion referrer. A record that a
// component holds and sets up in the scene.
//
//   helper.AndroidAppId = "com.maker.game2"; helper.AndroidReferrer = "banner"; helper.OpenStore();
#include <string>

#include "engine/core/Reflection.h"

namespace XQ::Common::Util {

class OpenStoreHelper {
public:
    std::string AndroidAppId = "com.";
    std::string IosAppId = "1111";  // the other mobile store; not used by OpenStore
    bool OpenViaUrlOnly = true;     // the store's web page instead of its native link
    std::string Campaign = "cross_promo_GAME1_to_GAME2";
    std::string AndroidReferrer;
    std::string IosRefererId;  // the other mobile store; not used by OpenStore
    ENGINE_FIELDS(AndroidAppId, IosAppId, OpenViaUrlOnly, Campaign, AndroidReferrer, IosRefererId)

    // The web page with the referrer query when both the referrer and the campaign are set.
    std::string WebAddress() const;
    // Opens the page; false when nothing could be opened.
    bool OpenStore() const;
};

}  // namespace XQ::Common::Util

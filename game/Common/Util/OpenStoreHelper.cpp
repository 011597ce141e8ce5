/*
 * Builds the store address for an app and hands it to the platform's link opener, either as a web
 * page or as a native link with the web page as fallback.
 */
#include "game/Common/Util/OpenStoreHelper.h"

#include "engine/core/Log.h"
#include "engine/platform/Links.h"

namespace XQ::Common::Util {

std::string OpenStoreHelper::WebAddress() const {
    std::string page = engine::Links::StoreWebPage(AndroidAppId);
    if (AndroidReferrer.empty() || Campaign.empty()) return page;
    // The referrer value is itself a query string, so its "=" and "&" are written %3D and %26;
    // unescaped, they would split it into separate parameters of the page address.
    return page + "&referrer=utm_source%3D" + AndroidReferrer + "%26utm_medium%3Dcrosspromo%26utm_campaign%3D" +
           Campaign;
}

bool OpenStoreHelper::OpenStore() const {
    if (OpenViaUrlOnly) return engine::Links::OpenURL(WebAddress());
    if (engine::Links::OpenURL(engine::Links::StoreNativeLink(AndroidAppId))) return true;
    engine::Log::Error("[XQ][OpenStoreHelper]: Failed to open native android store, Opening in web browser..");
    return engine::Links::OpenURL(engine::Links::StoreWebPage(AndroidAppId));
}

}  // namespace XQ::Common::Util

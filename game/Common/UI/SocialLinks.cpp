/*
 * Start gives each button that has a link a click listener that passes the link to the system.
 */
#include "game/Common/UI/SocialLinks.h"

#include "engine/platform/Links.h"

namespace XQ::Common {

bool SocialLinks::OpenLink(const std::string& link) {
    return engine::Links::OpenURL(link);
}

void SocialLinks::Start() {
    const std::pair<engine::Button*, const std::string*> pairs[] = {
        {Website.get(), &WebsiteLink},     {Facebook.get(), &FacebookLink}, {Twitter.get(), &TwitterLink},
        {Instagram.get(), &InstagramLink}, {Youtube.get(), &YoutubeLink},
    };
    for (const auto& [button, link] : pairs) {
        if (!button || link->empty()) continue;
        // The listener owns a copy of the link, so it does not depend on this component and
        // ignores later edits of the field.
        std::string url = *link;
        button->onClick.Add([url] { OpenLink(url); });
    }
}

}  // namespace XQ::Common

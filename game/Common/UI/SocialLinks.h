#pragma once
// The makers' web and social pages, each opened by its button. A pair without a link leaves
// its button alone.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"

namespace XQ::Common {

class SocialLinks : public engine::Component {
    ENGINE_COMPONENT(SocialLinks)
public:
    engine::Ref<engine::Button> Website;
    std::string WebsiteLink;
    engine::Ref<engine::Button> Facebook;
    std::string FacebookLink;
    engine::Ref<engine::Button> Twitter;
    std::string TwitterLink;
    engine::Ref<engine::Button> Instagram;
    std::string InstagramLink;
    engine::Ref<engine::Button> Youtube;
    std::string YoutubeLink;
    ENGINE_FIELDS(Website, WebsiteLink, Facebook, FacebookLink, Twitter, TwitterLink, Instagram, InstagramLink,
                  Youtube, YoutubeLink)

    // Opens a web link with the system; false when it was refused or could not be opened.
    static bool OpenLink(const std::string& link);

    void Start() override;
};

}  // namespace XQ::Common

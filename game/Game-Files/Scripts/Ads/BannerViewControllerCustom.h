#pragma once
// A banner advert of a custom size placed on a screen; it shows and hides with its object. The
// advert controllers are not in the game yet, so it shows nothing.
#include "engine/core/Component.h"

class BannerViewControllerCustom : public engine::Component {
    ENGINE_COMPONENT(BannerViewControllerCustom)
};

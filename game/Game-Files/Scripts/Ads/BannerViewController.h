#pragma once
// A standard banner advert of a screen. The advert controllers are not in the game yet, so the
// banner only counts the requests to show it.
#include "engine/core/Component.h"

class BannerViewController : public engine::Component {
    ENGINE_COMPONENT(BannerViewController)
public:
    void Show() { ++ShowRequests; }
    void Hide() {}
    int ShowRequests = 0;
};

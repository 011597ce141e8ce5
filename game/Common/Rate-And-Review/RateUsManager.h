#pragma once
// Opens this app's page in the store (wired to buttons in the scene).
#include "game/Common/Util/Singleton.h"

class RateUsManager : public XQ::Common::Singleton<RateUsManager> {
    ENGINE_COMPONENT(RateUsManager)
public:
    // The in-app rating prompt: there is none on this platform, so nothing happens.
    static void RateAndReview() {}
    // The store's web page of this app; false when it could not be opened.
    bool DirectlyOpen();
};

/*
 * Hands out the phone's referrer helper through whichever factory is installed, and throws when
 * there is none.
 */
#include "game/Firebase/Cross-Promotion-Tracking/InstallReferrerNative.h"

#include <stdexcept>

#include "engine/core/PlayerLoop.h"

namespace XQ::InstallReferrerNative {

namespace {
Factory& Slot() {
    static Factory factory;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { SetFactory(nullptr); });
        return true;
    }();
    (void)hooked;
    return factory;
}
// Runs Slot at program start, so the reset hook that drops an installed factory is registered
// before anything asks for a helper.
const bool resetHooked = (Slot(), true);
}  // namespace

std::shared_ptr<Helper> Create(const std::string& receiver, const std::string& method,
                               std::function<void(const std::string&)> answer) {
    if (Slot()) return Slot()(receiver, method, std::move(answer));
    // This build has no way to call the phone's classes.
    throw std::runtime_error("com.xq.installReferrer.InstallReferrerHelper is not available on this platform");
}

void SetFactory(Factory factory) {
    Slot() = std::move(factory);
}

}  // namespace XQ::InstallReferrerNative

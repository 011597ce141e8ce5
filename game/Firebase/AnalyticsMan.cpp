#include "game/Firebase/AnalyticsMan.h"

#include "engine/backend/Backend.h"
#include "engine/backend/PlatformAnalytics.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"

namespace XQ {

namespace {
bool& Ready() {
    static bool ready = false;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { AnalyticsMan::ResetStatics(); });
        return true;
    }();
    (void)hooked;
    return ready;
}
// Also at start-up, so listeners added before any event was logged are cleared too.
const bool resetHooked = (Ready(), true);
}  // namespace

bool AnalyticsMan::HostedServicesReady() {
    return Ready();
}

void AnalyticsMan::set_HostedServicesReady(bool ready) {
    Ready() = ready;
}

void AnalyticsMan::ResetStatics() {
    Ready() = false;
    OnEventLogged.Clear();
}

void AnalyticsMan::LogEvent(const std::string& name) {
    if (!engine::backend::Analytics::IsValidName(name)) {
        engine::Log::Warning("[XQ][AnalyticsMan] : event name \"" + name + "\" is not valid; not logged");
        return;
    }
    if (Ready()) engine::backend::Backend::DefaultInstance().analytics().LogEvent(name);
    engine::backend::PlatformAnalytics::CustomEvent(name);
    OnEventLogged.Invoke(name);
}

}  // namespace XQ

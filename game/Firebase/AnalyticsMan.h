#pragma once
// The analytics facade: every subsystem reports its events by name through here. An event
// goes to the hosted analytics once the hosted services are ready, and always to the
// platform's own analytics.
//
//   XQ::AnalyticsMan::LogEvent("main_play_bttn");
#include <string>

#include "engine/core/Event.h"

namespace XQ {

class AnalyticsMan {
public:
    static void LogEvent(const std::string& name);

    // Set by the hosted-services manager once its start-up check passed.
    static bool HostedServicesReady();
    static void set_HostedServicesReady(bool ready);

    // Raised with each event's name after it was logged (debug views and tests).
    static inline engine::Event<const std::string&> OnEventLogged;

    // Not ready, no listeners (also run by the engine reset).
    static void ResetStatics();
};

}  // namespace XQ

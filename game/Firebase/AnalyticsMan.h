#pragma once
// The analytics facade: every subsystem reports its events by name through here. An event
// goes to the hosted analytics while the hosted services are ready (asked anew for every
// event; nothing is queued before that), and always to the platform's own analytics.
//
//   XQ::AnalyticsMan::LogEvent("main_play_bttn");
//   XQ::AnalyticsMan::LogEvent("interstitial_ad", "placement", "load_scene");
//   XQ::AnalyticsMan::LogEvent("cross_promo_install", {{"value", campaign}, {"source", source}});
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "engine/backend/Analytics.h"
#include "engine/core/Event.h"

namespace XQ {

class AnalyticsMan {
public:
    // One named value of an event. The hosted analytics gets 32- and 64-bit integers as 64-bit
    // integers, doubles as floating point, texts as they are, any other value as its text form
    // ("null" when that is empty) and no value as "null". The platform's analytics gets the
    // values unconverted.
    struct Parameter {
        using ValueType = std::variant<std::monostate, std::string, int32_t, int64_t, double, nlohmann::json>;
        std::string Key;
        ValueType Value;

        Parameter() = default;
        Parameter(std::string key, std::string value) : Key(std::move(key)), Value(std::move(value)) {}
        Parameter(std::string key, const char* value) : Key(std::move(key)), Value(std::string(value)) {}
        Parameter(std::string key, int32_t value) : Key(std::move(key)), Value(value) {}
        Parameter(std::string key, int64_t value) : Key(std::move(key)), Value(value) {}
        Parameter(std::string key, double value) : Key(std::move(key)), Value(value) {}
        Parameter(std::string key, std::monostate) : Key(std::move(key)) {}
        // Any other value (a flag, a single-precision number, a list, ...).
        static Parameter Other(std::string key, nlohmann::json value);

        // The form the hosted analytics receives.
        engine::backend::AnalyticsParameter ToHosted() const;
        // The form the platform's analytics receives.
        nlohmann::json ToPlatform() const;
    };

    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value);
    static void LogEvent(const std::string& name, const std::string& parameterName, const char* value);
    static void LogEvent(const std::string& name, const std::string& parameterName, double value);
    static void LogEvent(const std::string& name, const std::string& parameterName, int64_t value);
    static void LogEvent(const std::string& name, const std::string& parameterName, int32_t value);
    static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters);

    // Whether the hosted analytics gets events now (the hosted-services manager's IsReady; the
    // manager is made on first use).
    static bool HostedServicesReady();

    // Raised with each event's name after it was logged (debug views and tests).
    static inline engine::Event<const std::string&> OnEventLogged;
    // Raised with each event as the hosted analytics received it (ready only; tests).
    static inline engine::Event<const std::string&, const std::vector<engine::backend::AnalyticsParameter>&>
        OnHostedEventLogged;

    // No listeners (also run by the engine reset).
    static void ResetStatics();

private:
    static void Send(const std::string& name, const std::vector<Parameter>& parameters, bool withParameters);
};

}  // namespace XQ

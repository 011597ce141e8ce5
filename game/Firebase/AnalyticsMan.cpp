/*
 * Takes each event through Send, whichever LogEvent overload it came from. Send checks the name,
 * then hands the event to the hosted analytics if that is ready, and after it to the platform's
 * analytics, converting the parameters separately for each. The two listener events are the only
 * state kept here, and the engine reset clears them.
 */
#include "game/Firebase/AnalyticsMan.h"

#include "engine/backend/Backend.h"
#include "engine/backend/PlatformAnalytics.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "game/Firebase/FirebaseManager.h"

namespace XQ {

namespace {
// The function-local static adds the hook on the first call only, so Send can call this for every
// event without piling up hooks.
bool Hooked() {
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { AnalyticsMan::ResetStatics(); });
        return true;
    }();
    return hooked;
}
// Also at start-up, so listeners added before any event was logged are cleared too.
const bool resetHooked = Hooked();

// Merges several lambdas into one callable, so std::visit picks the one whose parameter matches
// the type held by the variant.
template <class... T>
struct Overloaded : T... {
    using T::operator()...;
};
template <class... T>
Overloaded(T...) -> Overloaded<T...>;
}  // namespace

AnalyticsMan::Parameter AnalyticsMan::Parameter::Other(std::string key, nlohmann::json value) {
    Parameter p;
    p.Key = std::move(key);
    p.Value = std::move(value);
    return p;
}

// An int32_t 7 goes out as int64_t 7 and a JSON true as the text "true". Only an empty JSON text
// turns into "null"; an empty std::string stays empty.
engine::backend::AnalyticsParameter AnalyticsMan::Parameter::ToHosted() const {
    engine::backend::AnalyticsValue v = std::visit(
        Overloaded{
            [](std::monostate) -> engine::backend::AnalyticsValue { return std::string("null"); },
            [](const std::string& s) -> engine::backend::AnalyticsValue { return s; },
            [](int32_t i) -> engine::backend::AnalyticsValue { return static_cast<int64_t>(i); },
            [](int64_t i) -> engine::backend::AnalyticsValue { return i; },
            [](double d) -> engine::backend::AnalyticsValue { return d; },
            [](const nlohmann::json& j) -> engine::backend::AnalyticsValue {
                // dump() would put quotes around a JSON string, so strings are taken out with get;
                // a JSON null becomes empty here and "null" on the next line.
                std::string text = j.is_string() ? j.get<std::string>() : (j.is_null() ? std::string() : j.dump());
                return text.empty() ? std::string("null") : text;
            },
        },
        Value);
    return {Key, std::move(v)};
}

// std::visit needs one return type from all the lambdas, so each wraps its value in JSON; no value
// becomes JSON null.
nlohmann::json AnalyticsMan::Parameter::ToPlatform() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return nlohmann::json(); },
                          [](const std::string& s) { return nlohmann::json(s); },
                          [](int32_t i) { return nlohmann::json(i); },
                          [](int64_t i) { return nlohmann::json(i); },
                          [](double d) { return nlohmann::json(d); },
                          [](const nlohmann::json& j) { return j; },
                      },
                      Value);
}

// Instance() gives null once the application is quitting, which counts as not ready.
bool AnalyticsMan::HostedServicesReady() {
    Firebase::FirebaseManager* manager = Firebase::FirebaseManager::Instance();
    return manager && manager->IsReady();
}

void AnalyticsMan::ResetStatics() {
    OnEventLogged.Clear();
    OnHostedEventLogged.Clear();
}

// A refused name reaches neither service and raises neither event. withParameters tells a plain
// LogEvent(name) from a call with a parameter list that happens to be empty.
void AnalyticsMan::Send(const std::string& name, const std::vector<Parameter>& parameters, bool withParameters) {
    (void)Hooked();
    if (!engine::backend::Analytics::IsValidName(name)) {
        engine::Log::Warning("[XQ][AnalyticsMan] : event name \"" + name + "\" is not valid; not logged");
        return;
    }
    if (HostedServicesReady()) {
        std::vector<engine::backend::AnalyticsParameter> hosted;
        hosted.reserve(parameters.size());
        for (const Parameter& p : parameters) hosted.push_back(p.ToHosted());
        auto& analytics = engine::backend::Backend::DefaultInstance().analytics();
        if (withParameters)
            analytics.LogEvent(name, hosted);
        else
            analytics.LogEvent(name);
        // Listeners get the converted values, and run before the platform's analytics has the
        // event.
        OnHostedEventLogged.Invoke(name, hosted);
    }
    engine::backend::PlatformAnalytics::Data data;
    data.reserve(parameters.size());
    for (const Parameter& p : parameters) data.emplace_back(p.Key, p.ToPlatform());
    engine::backend::PlatformAnalytics::CustomEvent(name, data);
    OnEventLogged.Invoke(name);
}

void AnalyticsMan::LogEvent(const std::string& name) {
    Send(name, {}, false);
}

void AnalyticsMan::LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) {
    Send(name, {Parameter(parameterName, value)}, true);
}

// A null value is logged as an empty text, since building a std::string from null is undefined.
void AnalyticsMan::LogEvent(const std::string& name, const std::string& parameterName, const char* value) {
    Send(name, {Parameter(parameterName, std::string(value ? value : ""))}, true);
}

void AnalyticsMan::LogEvent(const std::string& name, const std::string& parameterName, double value) {
    Send(name, {Parameter(parameterName, value)}, true);
}

void AnalyticsMan::LogEvent(const std::string& name, const std::string& parameterName, int64_t value) {
    Send(name, {Parameter(parameterName, value)}, true);
}

void AnalyticsMan::LogEvent(const std::string& name, const std::string& parameterName, int32_t value) {
    Send(name, {Parameter(parameterName, value)}, true);
}

void AnalyticsMan::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    Send(name, parameters, true);
}

}  // namespace XQ

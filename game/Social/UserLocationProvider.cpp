/*
 * Finds the player's country by walking a list of providers, with one Walk object per look-up. The
 * two public look-ups set how to ask, which answer wins and what happens at the end of the list,
 * then start Step and return the walk's task. The continuations hold the walk, so it and its
 * providers outlive the call that made them. TestAllProviders runs through a list of its own,
 * because it goes on after a success or a fault.
 */
#include "game/Social/UserLocationProvider.h"

#include <functional>

#include "engine/core/Log.h"
#include "game/Social/LocationProviders.h"
#include "game/Social/SystemCulture.h"

namespace XQ::Social {

namespace {

using DataModels::LocationInfo;

// One look-up: the services in order, the next asked only when the one before is finished.
template <class Answer, class Out>
struct Walk : std::enable_shared_from_this<Walk<Answer, Out>> {
    using Ask = std::function<AsyncTask<Answer>(ILocationProvider&)>;
    // Whether an answer wins, and then the task's result from it.
    using Take = std::function<std::optional<Out>(const Answer&)>;

    std::vector<std::unique_ptr<ILocationProvider>> providers = UserLocationProvider::GetLocationProviders();
    size_t next = 0;
    // Handed to the caller while it may still be pending, and completed once: by a fault, a
    // winning answer or the fallback.
    AsyncTask<Out> out = AsyncTask<Out>::Pending();
    Ask ask;
    Take take;
    std::function<void(const AsyncTask<Out>&)> fallback;

    void Step() {
        if (next == providers.size()) return fallback(out);
        // next moves on before the question is sent, so Step finds the following provider whenever
        // the continuation runs. The reference stays valid because self, captured below, keeps the
        // walk and its list alive.
        ILocationProvider& provider = *providers[next++];
        auto self = this->shared_from_this();
        ask(provider).ContinueWith([self](const AsyncTask<Answer>& t) {
            if (t.IsFaulted()) { self->out.SetError(t.Error()); return; }
            // A refused answer is no error: status 0 from an unconfigured service, a 500, or a
            // code such as "de" leads on to the next provider.
            if (auto won = self->take(t.Result())) { self->out.SetResult(std::move(*won)); return; }
            self->Step();
        });
    }
};

// The system region, or none for a culture without one.
std::optional<CultureInfo> RegionalCulture() {
    CultureInfo c = SystemCulture::Current();
    // The region passes the same test as a service's code, which also turns the empty region of
    // the invariant culture into none.
    if (!UserLocationProvider::IsPlainCountryCode(c.Region)) return std::nullopt;
    return c;
}
constexpr const char* kNoRegion = "the system culture names no region";

}  // namespace

bool UserLocationProvider::IsPlainCountryCode(std::string_view code) {
    return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

std::vector<std::unique_ptr<ILocationProvider>> UserLocationProvider::GetLocationProviders() {
    std::vector<std::unique_ptr<ILocationProvider>> list;
    list.push_back(std::make_unique<MyIpJsonResponse>());
    list.push_back(std::make_unique<FreeGeoIpResponse>());
    list.push_back(std::make_unique<IpApiJsonResponse>());
    list.push_back(std::make_unique<SeeIpResponse>());
    return list;
}

AsyncTask<LocationInfo> UserLocationProvider::GetUserLocationInfo(bool fallbackToLocalCulture) {
    auto walk = std::make_shared<Walk<LocationAnswer, LocationInfo>>();
    walk->ask = [](ILocationProvider& p) { return p.GetLocationInfoAsync(); };
    walk->take = [](const LocationAnswer& a) -> std::optional<LocationInfo> {
        // A 200 without a record arrives as EmptyLocationInfo, whose empty country code fails
        // here, so the walk goes on.
        if (a.first == 200 && IsPlainCountryCode(a.second.CountryCode)) return a.second;
        return std::nullopt;
    };
    walk->fallback = [fallbackToLocalCulture](const AsyncTask<LocationInfo>& out) {
        LocationInfo info;  // "N/A", "XX", 0
        // The culture is read only once the providers are used up. Country then receives the
        // culture's name, such as "ar-SA", not a country's name. Without a region the task faults
        // and the defaults are not returned.
        if (fallbackToLocalCulture) {
            auto culture = RegionalCulture();
            if (!culture) { out.SetError(kNoRegion); return; }
            info.Country = culture->Name;
            info.CountryCode = culture->Region;
        }
        out.SetResult(std::move(info));
    };
    walk->Step();
    return walk->out;
}

AsyncTask<std::string> UserLocationProvider::GetCountryCodeAsync(bool fallbackToLocalCulture) {
    auto walk = std::make_shared<Walk<CountryCodeAnswer, std::string>>();
    walk->ask = [](ILocationProvider& p) { return p.GetCountryCodeAsync(); };
    walk->take = [](const CountryCodeAnswer& a) -> std::optional<std::string> {
        if (a.first == 200 && a.second && IsPlainCountryCode(*a.second)) return *a.second;
        return std::nullopt;
    };
    walk->fallback = [fallbackToLocalCulture](const AsyncTask<std::string>& out) {
        // "XX" stands for an unknown country and the task still succeeds. IsPlainCountryCode
        // accepts "XX", so a caller has to compare for it.
        if (!fallbackToLocalCulture) { out.SetResult("XX"); return; }
        auto culture = RegionalCulture();
        if (!culture) { out.SetError(kNoRegion); return; }
        out.SetResult(culture->Region);
    };
    walk->Step();
    return walk->out;
}

AsyncTask<void> UserLocationProvider::TestAllProviders() {
    struct State {
        std::vector<std::unique_ptr<ILocationProvider>> providers = GetLocationProviders();
        size_t next = 0;
        int working = 0;
        AsyncTask<void> done = AsyncTask<void>::Pending();
    };
    auto state = std::make_shared<State>();
    engine::Log::Info("[XQ][UserLocationInfo]: Testing all providers...");
    // The function keeps only a weak pointer to itself; a strong one would be a cycle that never
    // frees the function or the state it captured.
    auto step = std::make_shared<std::function<void()>>();
    *step = [state, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        if (state->next == state->providers.size()) {
            engine::Log::Info("[XQ][UserLocationInfo]: Test Complete. Working providers: " +
                              std::to_string(state->working) + "/" + std::to_string(state->providers.size()));
            state->done.SetResult({});
            return;
        }
        ILocationProvider& p = *state->providers[state->next++];
        const std::string name = p.TypeName();
        // Locked while the function is running, so the strong pointer in the continuation carries
        // it to the next round.
        auto again = weakStep.lock();
        p.GetLocationInfoAsync().ContinueWith([state, name, again](const AsyncTask<LocationAnswer>& t) {
            // A fault is logged and the run goes on, unlike in Walk. Success is also judged more
            // loosely, by status 200 and a non-empty code: "de" counts as working here, though a
            // look-up would pass over it.
            if (t.IsFaulted()) {
                engine::Log::Error("[XQ][UserLocationInfo]: Test provider: " + name + ", failed: " + t.Error());
            } else if (t.Result().first != 200 || t.Result().second.CountryCode.empty()) {
                engine::Log::Error("[XQ][UserLocationInfo]: Test provider: " + name +
                                   ", failed with response code: " + std::to_string(t.Result().first));
            } else {
                engine::Log::Info("[XQ][UserLocationInfo]: Test provider: " + name +
                                  ", returned: " + engine::ToJson(t.Result().second).dump());
                ++state->working;
            }
            if (again) (*again)();
        });
    };
    (*step)();
    // The step function lives as long as the walk's continuations hold it.
    state->done.ContinueWith([step](const AsyncTask<void>&) mutable { step.reset(); });
    return state->done;
}

}  // namespace XQ::Social

#pragma once
// Internal to the advertising SDK: its clock-driven work queue, the delivery of events to the
// caller, fill-rate draws and forced failures, and the live banners. Callers use MobileAds,
// the advert classes and ConsentInformation instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/ads/AdTypes.h"

namespace engine::ads {

class BannerView;

class AdsRuntime {
public:
    // Registers the SDK's loop step and reset hook on first use.
    static AdsRuntime& Get();

    // Engine time the SDK counts latencies in: unscaled, so a paused game still gets adverts.
    static double now();

    // Runs `work` once `seconds` of engine time have passed, at the SDK's step early in a frame.
    void After(double seconds, std::function<void()> work);
    // Hands an event or completion to the caller: posted to the main thread when the caller asked
    // for main-thread events, else raised at once from wherever the SDK is.
    void Raise(std::function<void()> event);

    // What a load of `format` answers: an error, or none when it is filled. `null` is set when the
    // load must answer with neither advert nor error.
    std::optional<LoadAdError> DecideLoad(AdFormat format, const std::string& adUnitId, bool& null);
    ResponseInfo NewResponse(const std::string& adUnitId);

    void AddBanner(const std::shared_ptr<BannerView>& banner);
    std::vector<std::shared_ptr<BannerView>> banners();

    // Bumped by every engine reset: work and events of an earlier generation are dropped.
    uint64_t generation() const { return generation_; }

    bool raiseOnMainThread = false;

    void Step();
    void Reset();

private:
    struct Work {
        double due = 0.0;
        uint64_t order = 0;
        std::function<void()> run;
    };
    std::vector<Work> queue_;
    uint64_t nextOrder_ = 0;
    uint64_t generation_ = 1;
    uint64_t responses_ = 0;
    std::mt19937 rng_{1};
    bool seeded_ = false;
    int forcedFailures_[5] = {0, 0, 0, 0, 0};
    std::vector<std::weak_ptr<BannerView>> banners_;
};

}  // namespace engine::ads

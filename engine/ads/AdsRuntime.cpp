/*
 * Drives the advertising SDK from the player loop: a queue of timed work, the outcome of loads,
 * event delivery and the list of live banners. The first Get() hooks the SDK into the loop, after
 * which Step runs queued work that has come due and the overlay steps after it. Reset empties the
 * state and raises a generation number, by which work and events from before the reset are
 * recognised.
 */
#include "engine/ads/AdsRuntime.h"

#include <algorithm>

#include "engine/ads/AdOverlay.h"
#include "engine/ads/AdOverlayRenderer.h"
#include "engine/ads/AdsSettings.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/render/UiBatch.h"
#include "engine/ui/EventSystem.h"

namespace engine::ads {

// The static `hooked` makes the registration happen once, however often Get() is called. The
// lambdas call Get() only when they run later; calling it during this setup would re-enter the
// static's initialisation.
AdsRuntime& AdsRuntime::Get() {
    static AdsRuntime runtime;
    static bool hooked = [] {
        // After input (order -100), so a tap on an advert is seen in the frame it happens.
        PlayerLoop::AddSystem(
            LoopPhase::EarlyFrame, "ads",
            [] {
                // Timed work goes first, so a card or dialog it presents is already up when the
                // overlay handles this frame's taps.
                AdsRuntime::Get().Step();
                AdOverlay::Step();
            },
            50);
        // After the game's UI has been submitted, before the batch is drawn: adverts sit on top.
        PlayerLoop::AddSystem(
            LoopPhase::Render, "ads overlay", [] { AdOverlayRenderer::Draw(); }, UiBatch::kFlushOrder - 50);
        PlayerLoop::AddResetHook([] { AdsRuntime::Get().Reset(); });
        // A tap on an advert or a consent form is the advert's, not the game's beneath it.
        EventSystem::AddPointerBlocker([](Vector2 p) { return AdOverlay::Covers(p); });
        return true;
    }();
    (void)hooked;
    return runtime;
}

double AdsRuntime::now() {
    return Time::unscaledTimeAsDouble();
}

// A negative delay counts as 0. `order` keeps work with equal due times in the order it was added.
void AdsRuntime::After(double seconds, std::function<void()> work) {
    Work w;
    w.due = now() + std::max(0.0, seconds);
    w.order = nextOrder_++;
    w.run = std::move(work);
    queue_.push_back(std::move(w));
}

void AdsRuntime::Raise(std::function<void()> event) {
    if (!raiseOnMainThread) {
        event();
        return;
    }
    uint64_t gen = generation_;
    // An event still waiting when Reset runs has an old generation number and is dropped.
    MainThread::Post([gen, event = std::move(event)] {
        if (AdsRuntime::Get().generation() == gen) event();
    });
}

void AdsRuntime::Step() {
    double t = now();
    // Work added while running waits for its own due time (a zero delay runs in this same step).
    for (;;) {
        // Searched afresh on each pass because the work just run may have added more. Due 1.0 with
        // order 3 runs before due 2.0 with order 1.
        auto it = std::min_element(queue_.begin(), queue_.end(), [](const Work& a, const Work& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (it == queue_.end() || it->due > t) break;
        // Moved out and erased before it runs: the work may call After, which can reallocate the
        // queue and invalidate `it`.
        auto run = std::move(it->run);
        queue_.erase(it);
        uint64_t gen = generation_;
        run();
        if (gen != generation_) break;  // the work reset the SDK
    }
}

// Three outcomes: an error, nothing with `null` set (a null response), or nothing with `null`
// false (the load is filled). The checks run in a fixed order: empty id, forced error, null
// response, fill rate.
std::optional<LoadAdError> AdsRuntime::DecideLoad(AdFormat format, const std::string& adUnitId, bool& null) {
    null = false;
    const AdKindSettings& k = AdsSettings::Current().kind(format);
    // Seeded at the first decision after a reset, so the same seed and the same calls give the
    // same fills.
    if (!seeded_) {
        rng_.seed(AdsSettings::Current().seed);
        seeded_ = true;
    }
    LoadAdError e;
    // Takes a response number even when the load goes on to succeed. The adapter name is cleared
    // because no adapter served a failed load.
    e.responseInfo = NewResponse(adUnitId);
    e.responseInfo.mediationAdapterClassName.clear();
    if (adUnitId.empty()) {
        e.code = AdErrorCode::InvalidRequest;
        e.message = "Invalid request: the ad unit id is empty.";
        return e;
    }
    int& failed = forcedFailures_[static_cast<int>(format)];
    // Counted per format until Reset: with a count of 2 the first two loads fail and the third
    // goes on. A negative count keeps failing, and a negative code turns this off.
    if (k.forcedErrorCode >= 0 && (k.forcedErrorCount < 0 || failed < k.forcedErrorCount)) {
        ++failed;
        e.code = k.forcedErrorCode;
        e.message = k.forcedErrorMessage.empty() ? "Forced failure." : k.forcedErrorMessage;
        return e;
    }
    if (k.nullResponse) {
        null = true;
        return std::nullopt;
    }
    float fill = std::clamp(k.fillRate, 0.0f, 1.0f);
    // A full rate draws no random number. Otherwise a rate of 0.3 fills on a draw of 0.29 and
    // fails on 0.3, so a rate of 0 never fills.
    if (fill < 1.0f) {
        float draw = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
        if (draw >= fill) {
            e.code = AdErrorCode::NoFill;
            e.message = "No fill.";
            return e;
        }
    }
    return std::nullopt;
}

ResponseInfo AdsRuntime::NewResponse(const std::string& adUnitId) {
    ResponseInfo r;
    r.responseId = "house-" + std::to_string(++responses_);
    r.mediationAdapterClassName = AdsSettings::Current().adapters.empty()
                                      ? std::string("HouseAdapter")
                                      : AdsSettings::Current().adapters.front().name;
    r.adUnitId = adUnitId;
    return r;
}

// Banners are held weakly, so this list does not keep them alive; entries for dead ones are
// cleared out here.
void AdsRuntime::AddBanner(const std::shared_ptr<BannerView>& banner) {
    std::erase_if(banners_, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
    banners_.push_back(banner);
}

std::vector<std::shared_ptr<BannerView>> AdsRuntime::banners() {
    std::vector<std::shared_ptr<BannerView>> out;
    for (auto& w : banners_)
        if (auto b = w.lock()) out.push_back(std::move(b));
    return out;
}

void AdsRuntime::Reset() {
    queue_.clear();
    // Besides dropping posted events, this stops a Step whose work caused the reset.
    ++generation_;
    responses_ = 0;
    seeded_ = false;
    std::fill(std::begin(forcedFailures_), std::end(forcedFailures_), 0);
    banners_.clear();
    raiseOnMainThread = false;
    AdOverlay::Reset();
    AdOverlayRenderer::Reset();
}

}  // namespace engine::ads

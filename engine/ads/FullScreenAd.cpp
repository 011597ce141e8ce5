/*
 * Takes one loaded advert through a single showing: Ready, Showing, then Used, with Destroyed
 * reachable from each. LoadFullScreen has the advert made after a delay, ShowWith hands it to
 * AdOverlay, and the overlay then drives it through CountdownEnded, BodyClicked and Closed. Its
 * events pass through Emit, which gives them to AdsRuntime and drops those whose advert is
 * destroyed before delivery.
 */
#include "engine/ads/FullScreenAd.h"

#include "engine/ads/AdOverlay.h"
#include "engine/ads/AdsRuntime.h"
#include "engine/ads/AdsSettings.h"
#include "engine/core/Log.h"

namespace engine::ads {

// Records the runtime's generation at creation. Once that number changes, destroyed() turns true
// for this advert although its own state_ was never touched.
FullScreenAd::FullScreenAd(AdFormat format, std::string adUnitId, ResponseInfo response)
    : format_(format),
      adUnitId_(std::move(adUnitId)),
      responseInfo_(std::move(response)),
      generation_(AdsRuntime::Get().generation()) {}

bool FullScreenAd::destroyed() const {
    return state_ == State::Destroyed || generation_ != AdsRuntime::Get().generation();
}

bool FullScreenAd::CanShowAd() const {
    return state_ == State::Ready && !destroyed();
}

void FullScreenAd::Destroy() {
    if (state_ == State::Destroyed) return;
    bool wasShowing = state_ == State::Showing;
    // Set before the overlay is told, so a Closed call made during the dismissal would return at
    // its state check and raise no closing event.
    state_ = State::Destroyed;
    onReward_ = nullptr;
    if (wasShowing) AdOverlay::DismissFullScreen(this);
}

// Needs the advert to be owned by a shared_ptr, since shared_from_this throws otherwise; the Load
// functions use make_shared.
void FullScreenAd::Emit(std::function<void(FullScreenAd&)> event) {
    // Held until delivered: a caller that let go of the advert still hears it close.
    std::shared_ptr<FullScreenAd> self = shared_from_this();
    AdsRuntime::Get().Raise([self, event = std::move(event)] {
        if (!self->destroyed()) event(*self);
    });
}

void FullScreenAd::Fail(int code, std::string message) {
    AdError e;
    e.code = code;
    e.message = std::move(message);
    Log::Warning(std::string("[Ads] ") + AdFormatName(format_) + " advert failed to show: " + e.message);
    Emit([e](FullScreenAd& ad) { ad.fullScreenContentFailed.Invoke(e); });
}

void FullScreenAd::ShowWith(std::function<void(Reward)> onReward) {
    if (destroyed()) {
        Log::Warning(std::string("[Ads] Show called on a destroyed ") + AdFormatName(format_) + " advert.");
        return;
    }
    if (state_ != State::Ready) return Fail(AdErrorCode::AdAlreadyUsed, "The advert has already been shown.");
    const AdKindSettings& k = AdsSettings::Current().kind(format_);
    // A forced error uses the advert up, so a second Show reports AdAlreadyUsed. The refusal below
    // for another showing advert leaves it Ready, and it can be shown later.
    if (!k.forcedShowError.empty()) {
        state_ = State::Used;
        return Fail(AdErrorCode::InternalError, k.forcedShowError);
    }
    if (AdOverlay::fullScreenShowing())
        return Fail(AdErrorCode::AnotherAdShowing, "Another full-screen advert is showing.");
    state_ = State::Showing;
    onReward_ = std::move(onReward);
    AdOverlay::PresentFullScreen(std::static_pointer_cast<FullScreenAd>(shared_from_this()));
    AdValue value;
    value.valueMicros = k.paidValueMicros;
    value.currencyCode = k.currencyCode;
    Emit([](FullScreenAd& ad) { ad.fullScreenContentOpened.Invoke(); });
    Emit([](FullScreenAd& ad) { ad.impressionRecorded.Invoke(); });
    Emit([value](FullScreenAd& ad) { ad.paid.Invoke(value); });
}

void FullScreenAd::CountdownEnded() {
    if (!grantsReward() || rewardGranted_ || state_ != State::Showing) return;
    rewardGranted_ = true;
    const AdKindSettings& k = AdsSettings::Current().kind(format_);
    Reward reward{k.rewardAmount, k.rewardType};
    // Copied because Closed and Destroy clear onReward_, possibly before the raised event is
    // delivered.
    auto handler = onReward_;
    Log::Info(std::string("[Ads] ") + AdFormatName(format_) + " advert watched to its end: reward granted.");
    if (handler) Emit([handler, reward](FullScreenAd&) { handler(reward); });
}

void FullScreenAd::Closed() {
    if (state_ != State::Showing) return;
    // Leaving Showing first makes a repeated Closed do nothing, and a handler of the closing event
    // already finds CanShowAd false.
    state_ = State::Used;
    if (grantsReward() && !rewardGranted_)
        Log::Info(std::string("[Ads] ") + AdFormatName(format_) +
                  " advert closed before its end: no reward.");
    onReward_ = nullptr;
    Emit([](FullScreenAd& ad) { ad.fullScreenContentClosed.Invoke(); });
}

void FullScreenAd::BodyClicked() {
    if (state_ != State::Showing) return;
    Emit([](FullScreenAd& ad) { ad.clicked.Invoke(); });
}

namespace detail {

// The latency is read when the load is requested, but the outcome is decided when the delay ends.
// When DecideLoad gives no error yet sets `null`, `done` receives neither advert nor error.
void LoadFullScreen(AdFormat format, const std::string& adUnitId,
                    std::function<std::shared_ptr<FullScreenAd>(const ResponseInfo&)> make,
                    std::function<void(std::shared_ptr<FullScreenAd>, std::optional<LoadAdError>)> done) {
    AdsRuntime& rt = AdsRuntime::Get();
    rt.After(AdsSettings::Current().kind(format).loadLatency, [format, adUnitId, make, done] {
        AdsRuntime& r = AdsRuntime::Get();
        bool null = false;
        auto error = r.DecideLoad(format, adUnitId, null);
        std::shared_ptr<FullScreenAd> ad;
        if (error) {
            Log::Info(std::string("[Ads] ") + AdFormatName(format) + " load failed: " + error->message);
        } else if (!null) {
            ad = make(r.NewResponse(adUnitId));
            Log::Info(std::string("[Ads] ") + AdFormatName(format) + " advert loaded for " + adUnitId + ".");
        }
        if (done) r.Raise([done, ad, error] { done(ad, error); });
    });
}

}  // namespace detail

}  // namespace engine::ads

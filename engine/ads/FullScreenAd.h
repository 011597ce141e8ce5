#pragma once
// What the four full-screen kinds share: one loaded advert that may be shown once, drawn as
// the house card of AdOverlay, with its events. Events come in the order an SDK gives them:
// opened, impression, paid, then (rewarded kinds, watched to the end) the reward, then closed.
// A show that cannot happen raises fullScreenContentFailed instead. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/AdTypes.h"
#include "engine/core/Event.h"

namespace engine::ads {

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    AdFormat format() const { return format_; }
    const std::string& adUnitId() const { return adUnitId_; }
    const ResponseInfo& responseInfo() const { return responseInfo_; }
    // True while the advert is loaded and has been neither shown nor destroyed.
    bool CanShowAd() const;
    // Releases the advert: a showing card closes with no further event, later calls are ignored.
    void Destroy();
    bool destroyed() const;
    // While its card is on screen.
    bool showing() const { return state_ == State::Showing; }

    Event<AdValue> paid;
    Event<> impressionRecorded;
    Event<> clicked;
    Event<> fullScreenContentOpened;
    Event<> fullScreenContentClosed;
    Event<AdError> fullScreenContentFailed;

protected:
    FullScreenAd(AdFormat format, std::string adUnitId, ResponseInfo response);
    void ShowWith(std::function<void(Reward)> onReward);
    bool grantsReward() const {
        return format_ == AdFormat::Rewarded || format_ == AdFormat::RewardedInterstitial;
    }

private:
    friend class AdOverlay;
    enum class State { Ready, Showing, Used, Destroyed };

    // Driven by the overlay.
    void CountdownEnded();
    void Closed();
    void BodyClicked();
    void Fail(int code, std::string message);
    // Raises `event` on this advert unless it is destroyed by then.
    void Emit(std::function<void(FullScreenAd&)> event);

    AdFormat format_;
    std::string adUnitId_;
    ResponseInfo responseInfo_;
    State state_ = State::Ready;
    uint64_t generation_ = 0;
    std::function<void(Reward)> onReward_;
    bool rewardGranted_ = false;
};

namespace detail {
// Answers a load of `format` after the kind's latency: an advert made by `make`, or an error.
void LoadFullScreen(AdFormat format, const std::string& adUnitId,
                    std::function<std::shared_ptr<FullScreenAd>(const ResponseInfo&)> make,
                    std::function<void(std::shared_ptr<FullScreenAd>, std::optional<LoadAdError>)> done);
}  // namespace detail

}  // namespace engine::ads

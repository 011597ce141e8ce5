#pragma once
// A banner advert: a strip placed at an anchor of the safe area or at a custom position, drawn
// as the house banner of AdOverlay while it is loaded and shown. A new banner is shown by
// default once it loads; Hide() keeps it off screen until Show(). Main thread only.
//
//   auto banner = engine::ads::BannerView::Create(unitId, engine::ads::AdSize::Banner(),
//                                                 engine::ads::AdPosition::Bottom);
//   banner->adLoaded.Add([] { ... });
//   banner->LoadAd({});
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/AdSize.h"
#include "engine/ads/AdTypes.h"
#include "engine/core/Event.h"
#include "engine/math/Rect.h"

namespace engine::ads {

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center, Custom };

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, AdPosition position);
    // Top-left corner at (xDp, yDp) from the screen's top-left corner, y growing downwards.
    static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, int xDp, int yDp);
    ~BannerView() = default;
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    // Answers after the banner's load latency with adLoaded or adLoadFailed. A load while one is
    // running replaces it.
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    // Takes it off screen for good; later calls are ignored and no event follows.
    void Destroy();

    const std::string& adUnitId() const { return adUnitId_; }
    AdSize adSize() const { return size_; }
    AdPosition position() const { return position_; }
    void SetPosition(AdPosition position);
    void SetPosition(int xDp, int yDp);
    bool loaded() const { return loaded_; }
    bool hidden() const { return hidden_; }
    bool destroyed() const;
    // Loaded, not hidden, not destroyed: its strip is on screen.
    bool onScreen() const;
    // Null until an advert has loaded.
    const std::optional<ResponseInfo>& responseInfo() const { return response_; }

    float widthInPixels() const;
    float heightInPixels() const;
    // Where the strip is on the current screen, in pixels, origin bottom-left.
    Rect pixelRect() const;

    Event<> adLoaded;
    Event<LoadAdError> adLoadFailed;
    Event<AdValue> paid;
    Event<> impressionRecorded;
    Event<> clicked;
    Event<> fullScreenContentOpened;
    Event<> fullScreenContentClosed;

    // Made by Create.
    BannerView(std::string adUnitId, AdSize size, AdPosition position, int xDp, int yDp);

private:
    friend class AdOverlay;
    void Clicked();
    void RecordImpressionIfShown();
    void Emit(std::function<void(BannerView&)> event);

    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    int xDp_ = 0;
    int yDp_ = 0;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
    bool impressionDone_ = false;
    uint64_t loadTicket_ = 0;
    uint64_t generation_ = 0;
    std::optional<ResponseInfo> response_;
};

}  // namespace engine::ads

#pragma once
// What the standard and the custom banner controllers share: one banner view, created on the
// first load, loaded again 5 s after a failed load, shown and hidden with the component's
// enabled state and by the screens, and hidden as soon as it loads while its object is inactive.
// The first load waits until the advertising SDK has started, which is after the user's consent
// was gathered: no advert is requested before that.
#include <memory>
#include <string>

#include "engine/ads/BannerView.h"
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"

class BannerViewControllerBase : public engine::Component {
public:
    static constexpr float kRetryDelaySeconds = 5.0f;

    std::string AdUnitIdAndroid;
    std::string AdUnitIdIos;
    bool IsLoaded = false;
    // How often the screens asked to show it (debug views and tests).
    int ShowRequests = 0;

    void LoadAd();
    void Show();
    void Hide();
    void DestroyAd();
    void LogResponseInfo() const;
    const std::string& AdUnitId() const { return AdUnitIdAndroid; }
    const std::shared_ptr<engine::ads::BannerView>& bannerView() const { return bannerView_; }

    void Start() override;
    void OnEnable() override { ShowView(); }
    void OnDisable() override { Hide(); }
    void OnDestroy() override;

protected:
    // Makes the view at this controller's size and place.
    virtual std::shared_ptr<engine::ads::BannerView> MakeView() = 0;

private:
    engine::Coroutine LoadWhenInitialized();
    void ShowView();
    void CreateBannerView();
    void RegisterHandlers(engine::ads::BannerView& view);

    std::shared_ptr<engine::ads::BannerView> bannerView_;
};

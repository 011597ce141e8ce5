#pragma once
// A standard or adaptive banner at one of the SDK's anchor positions, loaded when its scene
// starts.
#include "engine/core/Registry.h"
#include "game/Game-Files/Scripts/Ads/BannerViewControllerBase.h"

class BannerViewController : public BannerViewControllerBase {
    ENGINE_COMPONENT(BannerViewController)
public:
    engine::ads::AdPosition Position = engine::ads::AdPosition::Bottom;
    bool IsAdaptive = false;
    ENGINE_FIELDS(AdUnitIdAndroid, AdUnitIdIos, Position, IsAdaptive)

    void Start() override { LoadAd(); }

protected:
    std::shared_ptr<engine::ads::BannerView> MakeView() override;
};

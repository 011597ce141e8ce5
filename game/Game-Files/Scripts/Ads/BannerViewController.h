#pragma once
// A standard or adaptive banner at one of the SDK's anchor positions, loaded once its scene has
// started and the SDK with it.
#include "engine/core/Registry.h"
#include "game/Game-Files/Scripts/Ads/BannerViewControllerBase.h"

class BannerViewController : public BannerViewControllerBase {
    ENGINE_COMPONENT(BannerViewController)
public:
    engine::ads::AdPosition Position = engine::ads::AdPosition::Bottom;
    bool IsAdaptive = false;
    ENGINE_FIELDS(AdUnitIdAndroid, AdUnitIdIos, Position, IsAdaptive)

protected:
    std::shared_ptr<engine::ads::BannerView> MakeView() override;
};

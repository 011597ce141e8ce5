#pragma once
// A banner of a custom size in dp, placed at an anchor of the safe area with an offset. It
// loads only once the advertising SDK has started.
#include "engine/core/Registry.h"
#include "engine/math/Vector2Int.h"
#include "game/Game-Files/Scripts/Ads/AdmobBannerAdPositionExtensions.h"
#include "game/Game-Files/Scripts/Ads/BannerViewControllerBase.h"

class BannerViewControllerCustom : public BannerViewControllerBase {
    ENGINE_COMPONENT(BannerViewControllerCustom)
public:
    BannerAdPosition Position = BannerAdPosition::BottomCenter;
    engine::Vector2Int CustomSize{300, 250};
    engine::Vector2Int CustomPositionOffset{0, 0};
    ENGINE_FIELDS(AdUnitIdAndroid, AdUnitIdIos, Position, CustomSize, CustomPositionOffset)

protected:
    std::shared_ptr<engine::ads::BannerView> MakeView() override;
};

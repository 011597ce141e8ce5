#include "game/Game-Files/Scripts/Ads/BannerViewController.h"

std::shared_ptr<engine::ads::BannerView> BannerViewController::MakeView() {
    const engine::ads::AdSize size =
        IsAdaptive ? engine::ads::AdSize::CurrentOrientationAnchoredAdaptive(engine::ads::AdSize::FullWidth)
                   : engine::ads::AdSize::Banner();
    // The seven anchors only; a custom position belongs to the custom banner.
    const engine::ads::AdPosition position =
        Position == engine::ads::AdPosition::Custom ? engine::ads::AdPosition::Bottom : Position;
    return engine::ads::BannerView::Create(AdUnitId(), size, position);
}

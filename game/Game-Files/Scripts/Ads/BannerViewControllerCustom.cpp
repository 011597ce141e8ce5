/*
 * Creates a banner of a custom dp size at a computed point; the size is turned into pixels only to
 * work out that point, and the view itself gets the dp values.
 */
#include "game/Game-Files/Scripts/Ads/BannerViewControllerCustom.h"

std::shared_ptr<engine::ads::BannerView> BannerViewControllerCustom::MakeView() {
    const int widthPx = AdmobBannerAdPositionExtensions::DipToPixels(CustomSize.x);
    const int heightPx = AdmobBannerAdPositionExtensions::DipToPixels(CustomSize.y);
    const engine::Vector2Int at =
        AdmobBannerAdPositionExtensions::ToAdmobAnchoredPosition(Position, widthPx, heightPx, CustomPositionOffset);
    return engine::ads::BannerView::Create(AdUnitId(), engine::ads::AdSize(CustomSize.x, CustomSize.y), at.x, at.y);
}

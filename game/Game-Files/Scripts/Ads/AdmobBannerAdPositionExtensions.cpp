/*
 * Turns an anchor, a banner size in pixels and offsets in dp into a top-left corner in dp. The
 * offsets are first converted to pixels, the corner is worked out in pixels within the safe area,
 * and the result is converted back, so both conversions rely on the same screen density.
 */
#include "game/Game-Files/Scripts/Ads/AdmobBannerAdPositionExtensions.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Screen.h"

namespace {
std::string Fixed2(float v) {
    // The longest finite float needs 43 characters in this format, so 48 bytes hold it with its
    // terminator.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}
}  // namespace

int AdmobBannerAdPositionExtensions::DipToPixels(int dp) {
    // At 240 dpi, 3 dp is 4.5 pixels and gives 4, while 5 dp is 7.5 and gives 8.
    const float px = engine::Screen::dpi() * static_cast<float>(dp) / 160.0f;
    return static_cast<int>(std::nearbyint(px));
}

int AdmobBannerAdPositionExtensions::PixelsToDip(int px) {
    const float dpi = engine::Screen::dpi();
    // Written as a negation so that NaN is caught as well as zero and negative densities. The
    // pixel count is then returned unconverted, which avoids a division by zero.
    if (!(dpi > 0.0f)) return px;
    const float dp = static_cast<float>(px) / dpi * 160.0f;
    return static_cast<int>(std::nearbyint(dp));
}

engine::Vector2Int AdmobBannerAdPositionExtensions::ToAdmobAnchoredPosition(BannerAdPosition anchor, int widthPx,
                                                                            int heightPx, engine::Vector2Int offsetDp) {
    return ToAdmobAnchoredPosition(anchor, widthPx, heightPx, offsetDp.x, offsetDp.y);
}

engine::Vector2Int AdmobBannerAdPositionExtensions::ToAdmobAnchoredPosition(BannerAdPosition anchor, int widthPx,
                                                                            int heightPx, int xOffsetDp,
                                                                            int yOffsetDp) {
    const engine::Rect safe = engine::Screen::safeArea();
    const float W = safe.width, H = safe.height, left = safe.x;
    const float w = static_cast<float>(widthPx), h = static_cast<float>(heightPx);
    const float ox = static_cast<float>(DipToPixels(xOffsetDp)), oy = static_cast<float>(DipToPixels(yOffsetDp));
    engine::Log::Info("[AdmobBannerAd]: ToAdmobAnchoredPosition(), anchor:" + std::to_string(static_cast<int>(anchor)) +
                      ", banner size:" + std::to_string(widthPx) + "x" + std::to_string(heightPx) + ", offset:(" +
                      std::to_string(static_cast<int>(ox)) + "," + std::to_string(static_cast<int>(oy)) +
                      "), density: " + Fixed2(engine::Screen::dpi()) + ", safeArea:(" + Fixed2(W) + "x" + Fixed2(H));
    float x = 0.0f, y = 0.0f;
    // Offsets push inward from the right and bottom edges, and right or down otherwise. With a
    // 1080x2200 safe area at 320 dpi, a 640x100 banner at BottomCenter with offsets (0, 10) gets x
    // = 540 - 320 = 220 and y = 2200 - 100 - 20 = 2080, which is (110, 1040) in dp.
    switch (anchor) {
        case BannerAdPosition::TopLeft: x = ox, y = oy; break;
        case BannerAdPosition::TopCenter: x = W / 2 - w / 2 + ox, y = oy; break;
        case BannerAdPosition::TopRight: x = W - w - ox, y = oy; break;
        case BannerAdPosition::Centered: x = W / 2 - w / 2 + ox, y = H / 2 - h / 2 + oy; break;
        case BannerAdPosition::CenterLeft: x = ox, y = H / 2 - h / 2 + oy; break;
        // Only this anchor counts the safe area's left edge, as the placements were tuned for.
        case BannerAdPosition::CenterRight: x = W + left - w - ox, y = H / 2 - h / 2 + oy; break;
        case BannerAdPosition::BottomLeft: x = ox, y = H - h - oy; break;
        case BannerAdPosition::BottomCenter: x = W / 2 - w / 2 + ox, y = H - h - oy; break;
        case BannerAdPosition::BottomRight: x = W - w - ox, y = H - h - oy; break;
        default: break;
    }
    engine::Log::Info("[AdmobBannerAd]: ToAdmobAnchoredPosition(), calculated pos: (" + Fixed2(x) + ", " + Fixed2(y) +
                      ")");
    // The casts drop the pixel fraction toward zero before the conversion rounds. Nothing is
    // clamped, so a banner wider than the safe area can get a negative x.
    const engine::Vector2Int dp(PixelsToDip(static_cast<int>(x)), PixelsToDip(static_cast<int>(y)));
    engine::Log::Info("[AdmobBannerAd]: ToAdmobAnchoredPosition(), calculated pos in dip: (" + std::to_string(dp.x) +
                      ", " + std::to_string(dp.y) + ")");
    return dp;
}

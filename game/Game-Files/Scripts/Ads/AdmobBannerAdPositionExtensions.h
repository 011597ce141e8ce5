#pragma once
// Where a custom-size banner goes: density-independent pixels (dp, 160 to the inch) to screen
// pixels and back, and the banner's top-left corner for an anchor inside the screen's safe
// area. Rounding sends halves to the even neighbour.
#include <cstdint>

#include "engine/math/Vector2Int.h"

enum class BannerAdPosition : int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Centered = 3,
    CenterLeft = 4,
    CenterRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

class AdmobBannerAdPositionExtensions {
public:
    static int DipToPixels(int dp);
    static int PixelsToDip(int px);
    // The top-left corner in dp, y counted from the top. The anchor's offsets are in dp; the
    // banner's size in pixels. An anchor outside the nine gives (0, 0).
    static engine::Vector2Int ToAdmobAnchoredPosition(BannerAdPosition anchor, int widthPx, int heightPx,
                                                      int xOffsetDp, int yOffsetDp);
    static engine::Vector2Int ToAdmobAnchoredPosition(BannerAdPosition anchor, int widthPx, int heightPx,
                                                      engine::Vector2Int offsetDp);
};

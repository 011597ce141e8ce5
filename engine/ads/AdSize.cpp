#include "engine/ads/AdSize.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Screen.h"

namespace engine::ads {

namespace {
int SafeWidthDp() {
    float density = Screen::density();
    return static_cast<int>(std::floor(Screen::safeArea().width / (density > 0.0f ? density : 1.0f)));
}
}  // namespace

AdSize AdSize::CurrentOrientationAnchoredAdaptive(int widthDp) {
    AdSize s;
    s.width = widthDp;
    s.height = 0;  // follows the width, see heightDp()
    s.type = Type::AnchoredAdaptive;
    return s;
}

int AdSize::widthDp() const {
    return width == FullWidth ? SafeWidthDp() : width;
}

int AdSize::heightDp() const {
    if (type != Type::AnchoredAdaptive) return height;
    // Phones get a 50 dp strip, wide screens up to 90 dp.
    int w = widthDp();
    return std::clamp(static_cast<int>(std::lround(w / 6.4)), 50, 90);
}

}  // namespace engine::ads

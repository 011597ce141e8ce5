#pragma once
// Small shared tools: slider limits, scroll positioning, compact number texts, range mapping,
// sprite/texture conversion and list shuffling. (The slider and scroll-view helpers are built
// in UI/UiExtensions.cpp, with the UI toolkit.)
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Vector2.h"
#include "game/Common/DataTypes/SliderLimit.h"

namespace engine {
class Sprite;
class Texture2D;
class Slider;
class ScrollRect;
class RectTransform;
}  // namespace engine

namespace XQ {

class Extensions {
public:
    // The shared generator used by Shuffle, seeded once from the system's random source.
    // Main thread only.
    static std::mt19937& rng();

    // The slider's minimum, then its maximum (whole-numbers flag first when given).
    static void SetLimits(engine::Slider* slider, float min, float max);
    static void SetLimits(engine::Slider* slider, float min, float max, bool wholeNumbers);
    static void SetLimits(engine::Slider* slider, const SliderLimit& limits);
    // Moves the content horizontally so the target's pivot lands where the content's pivot is
    // at anchored x 0, shifted by offset.x (offset.y plays no part). Nothing without a target
    // or content.
    static void ScrollTo(engine::ScrollRect* scroll, engine::RectTransform* target,
                         engine::Vector2 offset = {0, 0});
    // The content position ScrollTo would set (zero without a target or content).
    static engine::Vector2 GetItemAnchoredPosition(engine::ScrollRect* scroll, engine::RectTransform* target,
                                                   engine::Vector2 offset);
    // Sets the view's normalised position after `afterFrames` ends of frame (during the call
    // for 0 or less). The wait belongs to the view: it ends with it.
    static void SetVerticalPosition(engine::ScrollRect* scroll, float normalizedPosition, int afterFrames);
    static void SetHorizontalPosition(engine::ScrollRect* scroll, float normalizedPosition, int afterFrames);

    // Compact text for money and score labels: up to 9999 as is, then "12.35k", "1.5m",
    // "2.25b" (at most two decimals, trailing zeros dropped, "." as separator, halves away
    // from zero). Negative values are written plainly.
    static std::string ToKString(int value);

    // (value - fromMin) / (fromMax - fromMin) * (toMax - toMin) + toMin, unclamped. An empty
    // source range (fromMin == fromMax) gives toMin rather than an infinity or NaN.
    static float RemapRange(float value, float fromMin, float fromMax, float toMin, float toMax);

    // A texture with exactly the sprite's pixels: the sprite's own texture when the sprite
    // covers all of it, else a new one; the sprite's texture (and a warning) when its pixels
    // cannot be read. Null for a null sprite.
    static std::shared_ptr<engine::Texture2D> ToTexture2D(const std::shared_ptr<engine::Sprite>& sprite);
    // A sprite over the whole texture, pivot at its centre.
    static std::shared_ptr<engine::Sprite> ToSprite(const std::shared_ptr<engine::Texture2D>& texture);

    // Fisher-Yates from the end, with rng().
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        size_t n = list.size();
        while (n > 1) {
            std::uniform_int_distribution<size_t> pick(0, n - 1);
            size_t k = pick(rng());
            --n;
            using std::swap;
            swap(list[k], list[n]);
        }
    }
};

}  // namespace XQ

/*
 * Declares factories that each return a tween for one property of a UI element. The element types
 * are only forward-declared, so including this header does not pull in the UI classes.
 */
#pragma once
// Tween shortcuts for UI elements; each has its element as the target.
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/tween/Tweens.h"

namespace engine {

class RectTransform;
class Graphic;
class Image;
class Text;
class CanvasGroup;

class UiTweens {
public:
    static TweenPtr AnchorPos(RectTransform* rt, Vector2 end, float duration, bool snapping = false);
    static TweenPtr AnchorPosX(RectTransform* rt, float end, float duration, bool snapping = false);
    static TweenPtr AnchorPosY(RectTransform* rt, float end, float duration, bool snapping = false);
    static TweenPtr SizeDelta(RectTransform* rt, Vector2 end, float duration, bool snapping = false);
    // The pointer type picks the overload: this one changes the graphic's own colour alpha, the
    // next one the alpha of a CanvasGroup.
    static TweenPtr Fade(Graphic* g, float endAlpha, float duration);  // images and texts
    static TweenPtr Fade(CanvasGroup* g, float endAlpha, float duration);
    static TweenPtr ColorTo(Graphic* g, Color end, float duration);
    static TweenPtr FillAmount(Image* img, float end, float duration);
    // Unlike the tweens above, the shake and the punch take no end value: they follow a series of
    // offsets.
    static TweenPtr ShakeAnchorPos(RectTransform* rt, float duration, Vector2 strength, int vibrato = 10,
                                   float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    static TweenPtr PunchAnchorPos(RectTransform* rt, Vector2 punch, float duration, int vibrato = 10,
                                   float elasticity = 1.0f, bool snapping = false);
};

}  // namespace engine

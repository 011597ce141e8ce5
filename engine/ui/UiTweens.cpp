/*
 * Builds tweens over single properties of UI elements, each from a getter and a setter. Plain
 * properties go through Make, which creates the tween and tags it with its element; shakes and
 * punches hand precomputed offsets to TransformTweens::OffsetPath instead. The closures capture
 * the bare element pointer, so they must not run once the element is gone.
 */
#include "engine/ui/UiTweens.h"

#include "engine/tween/TransformTweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Callers spell out T because it cannot be deduced from a lambda passed as a std::function.
// Snapping is set only when asked for, so other tweens keep whatever Tweens::To gave them.
template <class T>
TweenPtr Make(Object* target, std::function<T()> get, std::function<void(T)> set, T end, float d,
              bool snapping = false) {
    auto tw = Tweens::To<T>(std::move(get), std::move(set), end, d);
    tw->SetTarget(target);
    if (snapping) tw->SetSnapping(true);
    return tw;
}
}  // namespace

TweenPtr UiTweens::AnchorPos(RectTransform* rt, Vector2 end, float d, bool snapping) {
    return Make<Vector2>(
        rt, [rt] { return rt->anchoredPosition(); }, [rt](Vector2 v) { rt->set_anchoredPosition(v); }, end, d,
        snapping);
}

// The setter reads y afresh on each call rather than capturing it, so a tween on y can run at the
// same time without either one undoing the other.
TweenPtr UiTweens::AnchorPosX(RectTransform* rt, float end, float d, bool snapping) {
    return Make<float>(
        rt, [rt] { return rt->anchoredPosition().x; },
        [rt](float v) { rt->set_anchoredPosition(Vector2(v, rt->anchoredPosition().y)); }, end, d, snapping);
}

TweenPtr UiTweens::AnchorPosY(RectTransform* rt, float end, float d, bool snapping) {
    return Make<float>(
        rt, [rt] { return rt->anchoredPosition().y; },
        [rt](float v) { rt->set_anchoredPosition(Vector2(rt->anchoredPosition().x, v)); }, end, d, snapping);
}

TweenPtr UiTweens::SizeDelta(RectTransform* rt, Vector2 end, float d, bool snapping) {
    return Make<Vector2>(
        rt, [rt] { return rt->sizeDelta(); }, [rt](Vector2 v) { rt->set_sizeDelta(v); }, end, d, snapping);
}

// Writes only the alpha, so r, g and b keep any change made while the fade runs; ColorTo writes
// all four channels.
TweenPtr UiTweens::Fade(Graphic* g, float endAlpha, float d) {
    return Make<float>(
        g, [g] { return g->color.a; }, [g](float a) { g->color.a = a; }, endAlpha, d);
}

TweenPtr UiTweens::Fade(CanvasGroup* g, float endAlpha, float d) {
    return Make<float>(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, endAlpha, d);
}

TweenPtr UiTweens::ColorTo(Graphic* g, Color end, float d) {
    return Make<Color>(
        g, [g] { return g->color; }, [g](Color c) { g->color = c; }, end, d);
}

TweenPtr UiTweens::FillAmount(Image* img, float end, float d) {
    return Make<float>(
        img, [img] { return img->fillAmount; }, [img](float v) { img->fillAmount = v; }, end, d);
}

// Offset paths work in Vector3, so z goes in as 0 and is dropped on the way out. The offsets and
// the tween must be given the same d.
TweenPtr UiTweens::ShakeAnchorPos(RectTransform* rt, float d, Vector2 strength, int vibrato, float randomness,
                                  bool snapping, bool fadeOut) {
    return TransformTweens::OffsetPath(
        rt, [rt] { return Vector3(rt->anchoredPosition().x, rt->anchoredPosition().y, 0); },
        [rt](Vector3 v) { rt->set_anchoredPosition(Vector2(v.x, v.y)); },
        Tweens::ShakeOffsets(d, Vector3(strength.x, strength.y, 0), vibrato, randomness, fadeOut), d,
        snapping);
}

TweenPtr UiTweens::PunchAnchorPos(RectTransform* rt, Vector2 punch, float d, int vibrato, float elasticity,
                                  bool snapping) {
    return TransformTweens::OffsetPath(
        rt, [rt] { return Vector3(rt->anchoredPosition().x, rt->anchoredPosition().y, 0); },
        [rt](Vector3 v) { rt->set_anchoredPosition(Vector2(v.x, v.y)); },
        Tweens::PunchOffsets(d, Vector3(punch.x, punch.y, 0), vibrato, elasticity), d, snapping);
}

}  // namespace engine

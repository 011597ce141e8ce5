/*
 * Maps a pointer position to a value in a range, and that value to the anchors of the fill and the
 * handle. Input becomes a 0..1 fraction in UpdateDrag, is scaled to the range, and ends in Set,
 * which clamps, redraws and reports.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::ClampValue(float v) const {
    // The minimum wins when the range is upside down.
    const float lo = min_, hi = std::max(min_, max_);
    // Must come before the clamp, which would let NaN through. Infinity of either sign also
    // becomes the minimum.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

float Slider::value() const {
    return whole_ ? std::round(value_) : value_;
}
void Slider::set_value(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    v = ClampValue(v);
    if (v == value_) {
        // Redraws even for an equal value, since the range may have changed: 5 in 0..10 sits at
        // 0.5, but at 0.25 once the maximum is 20.
        UpdateVisuals();
        return;
    }
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

// Reports if the new limit moves the value. With 0..1 and value 0.5, setting the minimum to 10
// first moves the value to 10.
void Slider::set_minValue(float v) {
    min_ = v;
    Set(value_, true);
}
void Slider::set_maxValue(float v) {
    max_ = v;
    Set(value_, true);
}
void Slider::set_wholeNumbers(bool on) {
    whole_ = on;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    if (max_ <= min_) return 0.0f;
    return (value() - min_) / (max_ - min_);
}

void Slider::set_normalizedValue(float n) {
    set_value(min_ + (max_ - min_) * std::clamp(n, 0.0f, 1.0f));
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Brings visited fields into range without raising an event.
    value_ = ClampValue(value_);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    // The fill stretches from the starting end to the value, while the handle's two anchors
    // coincide there; anchors on the other axis are kept.
    if (RectTransform* f = fillRect.get()) {
        Vector2 mn = f->anchorMin(), mx = f->anchorMax();
        if (reversed()) {
            mn[a] = 1.0f - n;
            mx[a] = 1.0f;
        } else {
            mn[a] = 0.0f;
            mx[a] = n;
        }
        f->set_anchorMin(mn);
        f->set_anchorMax(mx);
    }
    if (RectTransform* h = handleRect.get()) {
        Vector2 mn = h->anchorMin(), mx = h->anchorMax();
        mn[a] = mx[a] = reversed() ? 1.0f - n : n;
        h->set_anchorMin(mn);
        h->set_anchorMax(mx);
    }
}

void Slider::UpdateDrag(Vector2 screen) {
    RectTransform* area = handleRect && handleRect->parentRectTransform()
                              ? handleRect->parentRectTransform()
                              : dynamic_cast<RectTransform*>(transform());
    if (!area) return;
    Canvas* cv = gameObject()->GetComponentInParent<Canvas>(true);
    Vector3 w(screen.x, screen.y, 0);
    if (cv && !cv->ScreenToWorld(screen, w)) return;
    Vector3 l = area->InverseTransformPoint(w);
    Rect r = area->rect();
    const int a = axis();
    const float size = r.size()[a];
    if (size <= 0) return;
    // A pointer 50 along a 200 long area gives 0.25, or 0.75 when reversed.
    float n = std::clamp((Vector2(l.x, l.y)[a] - r.position()[a]) / size, 0.0f, 1.0f);
    if (reversed()) n = 1.0f - n;
    set_normalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base call records the press; the value then jumps to the pointer without waiting for a
    // drag.
    Selectable::OnPointerDown(e);
    if (!IsInteractable() || e.button != PointerEventData::Button::Left) return;
    UpdateDrag(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (!IsInteractable() || e.button != PointerEventData::Button::Left) return;
    UpdateDrag(e.position);
}

}  // namespace engine

/*
 * Turns pointer drags into a value and the value into handle anchors. Both value setters go
 * through Set, which stores the value, moves the handle and then reports. A drag needs OnBeginDrag
 * first: it records where the handle was grabbed, and OnDrag subtracts that offset before setting
 * the value.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Steps are applied on reading, while value_ keeps the raw position. With 5 steps, 0.3 becomes
// round(1.2) / 4 = 0.25.
float Scrollbar::value() const {
    float v = value_;
    if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / (numberOfSteps - 1);
    return v;
}

void Scrollbar::set_value(float v) {
    Set(v, true);
}
void Scrollbar::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Scrollbar::Set(float v, bool notify) {
    if (!std::isfinite(v)) v = 0.0f;
    const float old = value();
    value_ = std::clamp(v, 0.0f, 1.0f);
    UpdateVisuals();
    // Compares stepped values, so a drag within one step raises no event.
    if (notify && value() != old) onValueChanged.Invoke(value());
}

void Scrollbar::set_size(float s) {
    size_ = std::clamp(std::isfinite(s) ? s : 0.0f, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect.get();
    if (!h) return;
    const int a = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const bool rev = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    float v = value();
    if (rev) v = 1.0f - v;
    // The handle can only travel over the part of the track it does not cover: size 0.2 at value
    // 0.5 gives anchors 0.4 to 0.6.
    const float start = v * (1.0f - size_);
    Vector2 mn = h->anchorMin(), mx = h->anchorMax();
    mn[a] = start;
    mx[a] = start + size_;
    h->set_anchorMin(mn);
    h->set_anchorMax(mx);
}

namespace {
// Position along the track (0..1 of the room the handle can move in).
bool TrackPosition(Scrollbar& s, Vector2 screen, float& out) {
    RectTransform* h = s.handleRect.get();
    RectTransform* track = h ? h->parentRectTransform() : nullptr;
    if (!track) return false;
    Canvas* cv = s.gameObject()->GetComponentInParent<Canvas>(true);
    Vector3 w(screen.x, screen.y, 0);
    if (cv && !cv->ScreenToWorld(screen, w)) return false;
    Vector3 l = track->InverseTransformPoint(w);
    Rect r = track->rect();
    const bool horizontal =
        s.direction == Scrollbar::Direction::LeftToRight || s.direction == Scrollbar::Direction::RightToLeft;
    const int a = horizontal ? 0 : 1;
    const float room = r.size()[a] * (1.0f - s.size());
    // A handle that fills its track has nowhere to go, and dividing by the room would fail.
    if (room <= 0) return false;
    // Half the handle is taken off so that the result refers to its centre: on a 200 wide track
    // with size 0.2, a point 100 in gives (100 - 20) / 160 = 0.5. The result may fall outside
    // 0..1; Set clamps it.
    out = (Vector2(l.x, l.y)[a] - r.position()[a] - r.size()[a] * s.size() * 0.5f) / room;
    return true;
}
}  // namespace

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    float p;
    grabOffset_ = 0.0f;
    if (IsInteractable() && TrackPosition(*this, e.pressPosition, p)) {
        const bool rev = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
        // Measured along the track, before any reversal, to match the subtraction in OnDrag.
        grabOffset_ = p - (rev ? 1.0f - value() : value());
        if (std::fabs(grabOffset_) > size_) grabOffset_ = 0.0f;  // grabbed the track: jump
    }
}

void Scrollbar::OnDrag(PointerEventData& e) {
    float p;
    if (!IsInteractable() || !TrackPosition(*this, e.position, p)) return;
    p -= grabOffset_;
    const bool rev = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    set_value(rev ? 1.0f - p : p);
}

}  // namespace engine

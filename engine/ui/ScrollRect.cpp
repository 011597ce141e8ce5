/*
 * Scrolls a content rectangle inside a view by changing its anchored position. Bounds measures
 * both in the view's local space, and CalculateOffset turns that into the correction that closes a
 * gap at an edge. Drags, the wheel, scrollbars and the normalized setters move the content
 * directly, while LateUpdate adds spring and inertia when no drag is running. LateUpdate also
 * compares the position with the last one it saw, and so reports a move to scrollbars and
 * listeners whatever caused it.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiSystem.h"

namespace engine {

RectTransform* ScrollRect::viewRect() const {
    if (viewport) return viewport.get();
    return dynamic_cast<RectTransform*>(transform());
}

// Takes the box around the content's four corners in view space, so scale and rotation are
// included. Without content cb stays empty, but vb is still filled.
void ScrollRect::Bounds(Rect& cb, Rect& vb) const {
    RectTransform* view = viewRect();
    vb = view ? view->rect() : Rect();
    cb = Rect();
    if (!content || !view) return;
    Vector2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    for (const Vector3& w : content->GetWorldCorners()) {
        Vector3 l = view->InverseTransformPoint(w);
        lo = Vector2::Min(lo, Vector2(l.x, l.y));
        hi = Vector2::Max(hi, Vector2(l.x, l.y));
    }
    cb = Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
    // Content smaller than the view behaves as if it filled it, around its pivot.
    const Vector2 pv = content->pivot();
    // A content 100 wide in a view 300 wide grows by 200: with pivot 0 all of it goes to the
    // right, with pivot 0.5 half to each side. Its resting place then needs no correction.
    if (cb.width < vb.width) {
        cb.x -= (vb.width - cb.width) * pv.x;
        cb.width = vb.width;
    }
    if (cb.height < vb.height) {
        cb.y -= (vb.height - cb.height) * pv.y;
        cb.height = vb.height;
    }
}

// Gives what must be added, after a move by delta, for the content to cover the view again; zero
// means no gap. With the view at 0 to 300 and the content at 20 to 620, x is -20. Axes that do not
// scroll stay at zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Rect cb, vb;
    Bounds(cb, vb);
    Vector2 mn = cb.min() + delta, mx = cb.max() + delta;
    if (horizontal) {
        if (mn.x > vb.xMin())
            offset.x = vb.xMin() - mn.x;
        else if (mx.x < vb.xMax())
            offset.x = vb.xMax() - mx.x;
    }
    if (vertical) {
        if (mx.y < vb.yMax())
            offset.y = vb.yMax() - mx.y;
        else if (mn.y > vb.yMin())
            offset.y = vb.yMin() - mn.y;
    }
    return offset;
}

// Damps an overshoot so that it nears viewSize but does not pass it, keeping its sign. For 100
// over in a view of 200: 1 - 1 / 1.275 is about 0.216, giving about 43.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1.0f - (1.0f / ((std::fabs(over) * 0.55f / viewSize) + 1.0f))) * viewSize *
           (over < 0 ? -1.0f : 1.0f);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    if (!content) return;
    Vector2 cur = content->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) content->set_anchoredPosition(p);
}

// 0 means the left or bottom edges meet, 1 the right or top ones; overshoot goes outside that
// range. With the content at -50 to 350 and the view at 0 to 200, x is 50 / 200 = 0.25.
Vector2 ScrollRect::normalizedPosition() const {
    Rect cb, vb;
    Bounds(cb, vb);
    Vector2 n;
    for (int a = 0; a < 2; ++a) {
        const float cs = cb.size()[a], vs = vb.size()[a];
        // With no room to scroll the division would be by about zero, so the answer is just one
        // end or the other.
        if (cs <= vs + 1e-4f)
            n[a] = vb.min()[a] > cb.min()[a] + 1e-4f ? 1.0f : 0.0f;
        else
            n[a] = (vb.min()[a] - cb.min()[a]) / (cs - vs);
    }
    return n;
}

void ScrollRect::set_normalizedPosition(Vector2 p) {
    set_horizontalNormalizedPosition(p.x);
    set_verticalNormalizedPosition(p.y);
}

// The reverse of normalizedPosition: finds where the content's left edge should be and shifts by
// the difference. Velocity is cleared so that inertia does not carry the content away from the
// place asked for.
void ScrollRect::set_horizontalNormalizedPosition(float v) {
    if (!content) return;
    Rect cb, vb;
    Bounds(cb, vb);
    const float room = cb.width - vb.width;
    const float wantMin = vb.xMin() - v * room;
    Vector2 ap = content->anchoredPosition();
    ap.x += wantMin - cb.xMin();
    content->set_anchoredPosition(ap);
    velocity_.x = 0;
}

void ScrollRect::set_verticalNormalizedPosition(float v) {
    if (!content) return;
    Rect cb, vb;
    Bounds(cb, vb);
    const float room = cb.height - vb.height;
    const float wantMin = vb.yMin() - v * room;
    Vector2 ap = content->anchoredPosition();
    ap.y += wantMin - cb.yMin();
    content->set_anchoredPosition(ap);
    velocity_.y = 0;
}

// Uses the view's space because the content moves during a drag, which would shift the point being
// measured.
bool ScrollRect::LocalPoint(Vector2 screen, Vector2& local) const {
    RectTransform* view = viewRect();
    if (!view) return false;
    Canvas* cv = gameObject()->GetComponentInParent<Canvas>(true);
    Vector3 w(screen.x, screen.y, 0);
    if (cv && !cv->ScreenToWorld(screen, w)) return false;
    Vector3 l = view->InverseTransformPoint(w);
    local = Vector2(l.x, l.y);
    return true;
}

void ScrollRect::OnEnable() {
    UiSystem::EnsureRegistered();
    // Makes the next LateUpdate fill the scrollbars without invoking onValueChanged.
    hasPrev_ = false;
    HookScrollbars();
}

// Runs again in each LateUpdate, so a scrollbar assigned later is picked up and the old one loses
// its listener.
void ScrollRect::HookScrollbars() {
    if (hookedH_.get() != horizontalScrollbar.get()) {
        if (hookedH_) hookedH_->onValueChanged.Remove(tokenH_);
        hookedH_ = horizontalScrollbar;
        if (hookedH_)
            tokenH_ = hookedH_->onValueChanged.Add([this](float v) { set_horizontalNormalizedPosition(v); });
    }
    if (hookedV_.get() != verticalScrollbar.get()) {
        if (hookedV_) hookedV_->onValueChanged.Remove(tokenV_);
        hookedV_ = verticalScrollbar;
        if (hookedV_)
            tokenV_ = hookedV_->onValueChanged.Add([this](float x) { set_verticalNormalizedPosition(x); });
    }
}

// The listeners capture this, so they are removed here; clearing the hooked references lets the
// next OnEnable add them again.
void ScrollRect::OnDisable() {
    if (hookedH_) hookedH_->onValueChanged.Remove(tokenH_);
    if (hookedV_) hookedV_->onValueChanged.Remove(tokenV_);
    hookedH_ = nullptr;
    hookedV_ = nullptr;
    dragging_ = false;
    velocity_ = Vector2();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left) return;
    velocity_ = Vector2();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left || !content || !isActiveAndEnabled()) return;
    // Starts from the press position, so travel before the drag began is counted too.
    if (!LocalPoint(e.pressPosition, pointerStartLocal_)) return;
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !content) return;
    Vector2 local;
    if (!LocalPoint(e.position, local)) return;
    // Worked out from the start of the drag and not from the last event, so errors do not add up.
    Vector2 pos = contentStartPosition_ + (local - pointerStartLocal_);
    Vector2 offset = CalculateOffset(pos - content->anchoredPosition());
    pos += offset;
    if (movementType == MovementType::Elastic) {
        Rect cb, vb;
        Bounds(cb, vb);
        // pos already sits at the edge here, and the damped overshoot is put back on. Pulled 100
        // past the left edge of a view 200 wide, the offset is -100 and the content rests about 43
        // past it.
        if (offset.x != 0) pos.x -= RubberDelta(offset.x, vb.width);
        if (offset.y != 0) pos.y -= RubberDelta(offset.y, vb.height);
    }
    SetContentAnchoredPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left) return;
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!content || !isActiveAndEnabled()) return;
    Vector2 d = e.scrollDelta;
    d.y *= -1;  // wheel up shows what is above
    // When one axis scrolls, the stronger wheel direction drives it, so a sideways wheel can move
    // a vertical list.
    if (vertical && !horizontal && std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    if (horizontal && !vertical && std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    Vector2 pos = content->anchoredPosition() + d * (scrollSensitivity * 20.0f);
    if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - content->anchoredPosition());
    SetContentAnchoredPosition(pos);
}

void ScrollRect::LateUpdate() {
    HookScrollbars();
    if (!content) return;
    const float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2());
    // Skipped when the content is at rest within its bounds. Unscaled time keeps scrolling
    // independent of the game's time scale.
    if (!dragging_ && dt > 0 && (offset != Vector2() || velocity_ != Vector2())) {
        Vector2 pos = content->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // Past an edge the spring replaces inertia on that axis and starts from the current
            // velocity.
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = velocity_[a];
                float smooth = std::max(elasticity, 1e-4f);
                pos[a] = Mathf::SmoothDamp(pos[a], pos[a] + offset[a], speed, smooth, Mathf::Infinity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                velocity_[a] = speed;
            } else if (inertia) {
                // decelerationRate is the share of speed left after one second, whatever the frame
                // rate: at 0.25, a step of 0.5 s keeps half.
                velocity_[a] *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
                if (std::fabs(velocity_[a]) < 1) velocity_[a] = 0;
                pos[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0;
            }
        }
        if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - content->anchoredPosition());
        SetContentAnchoredPosition(pos);
    }
    // Follows the drag's speed for use as inertia on release, blending to smooth jitter: a frame
    // of 0.02 s moves it 20% of the way. It has to come before prevPosition_ is updated below.
    if (dragging_ && inertia && dt > 0 && hasPrev_) {
        Vector2 v = (content->anchoredPosition() - prevPosition_) / dt;
        velocity_ = Vector2::Lerp(velocity_, v, dt * 10.0f);
    }
    if (!hasPrev_ || content->anchoredPosition() != prevPosition_) {
        UpdateScrollbars();
        if (hasPrev_) onValueChanged.Invoke(normalizedPosition());
        prevPosition_ = content->anchoredPosition();
        hasPrev_ = true;
    }
}

// The handle size is the visible share, such as 200 / 400 = 0.5. Values are set without notifying,
// since the hooked listeners would move the content and clear its velocity.
void ScrollRect::UpdateScrollbars() {
    Rect cb, vb;
    Bounds(cb, vb);
    Vector2 n = normalizedPosition();
    if (Scrollbar* h = horizontalScrollbar.get()) {
        h->set_size(cb.width > 0 ? std::clamp(vb.width / cb.width, 0.0f, 1.0f) : 1.0f);
        h->SetValueWithoutNotify(n.x);
    }
    if (Scrollbar* v = verticalScrollbar.get()) {
        v->set_size(cb.height > 0 ? std::clamp(vb.height / cb.height, 0.0f, 1.0f) : 1.0f);
        v->SetValueWithoutNotify(n.y);
    }
}

}  // namespace engine

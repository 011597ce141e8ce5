/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle and a local position,
 * and reads outside moves of the transform back into the anchored position. Setters store their
 * values and call Changed, which writes the local position through SyncLocalPosition and, when the
 * size may differ, drops the cached rectangle and updates the child rectangles. A rectangle is
 * worked out on demand from its parent's, so a parent has to be updated before its children.
 * syncing_ marks position writes made here, so that OnPoseChanged does not take them for outside
 * moves.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"

namespace engine {

RectTransform::RectTransform() = default;

// Rebuilds the cached lists when a hash over the component ids, taken in order, differs from the
// stored key. A rebuild replaces the contents behind the returned reference, so pointers into its
// lists do not outlive it.
const UiRoles& RectTransform::roles() const {
    // Instance ids are never reused, so the key changes whenever the component list does.
    uint64_t key = 1469598103934665603ull;
    for (Component* c : gameObject()->components())
        key = (key ^ static_cast<uint64_t>(c->GetInstanceID())) * 1099511628211ull;
    if (key == roles_.key) return roles_;
    UiRoles r;
    r.key = key;
    for (Component* c : gameObject()->components()) {
        if (!r.graphic)
            if (auto* g = dynamic_cast<Graphic*>(c)) r.graphic = g;
        if (auto* g = dynamic_cast<CanvasGroup*>(c)) r.groups.push_back(g);
        if (auto* l = dynamic_cast<LayoutElement*>(c)) r.layoutElements.push_back(l);
        if (auto* e = dynamic_cast<ILayoutElement*>(c)) r.elements.push_back({c, e});
        if (auto* lc = dynamic_cast<ILayoutController*>(c))
            (lc->isSelfController() ? r.selfControllers : r.groupControllers).push_back({c, lc});
        if (auto* e = dynamic_cast<BaseMeshEffect*>(c)) r.effects.push_back(e);
        if (dynamic_cast<Mask*>(c)) r.mask = c;
        if (!r.clip && (dynamic_cast<Mask*>(c) || dynamic_cast<RectMask2D*>(c))) r.clip = c;
    }
    // Runs from low to high priority; the stable sort keeps component order among equals.
    std::stable_sort(r.elements.begin(), r.elements.end(), [](const auto& a, const auto& b) {
        return a.second->layoutPriority() < b.second->layoutPriority();
    });
    roles_ = std::move(r);
    return roles_;
}

RectTransform* RectTransform::parentRectTransform() const {
    return dynamic_cast<RectTransform*>(parent());
}

// Without a parent rectangle the result is all zeros, so anchors add nothing and the size is just
// sizeDelta.
Rect RectTransform::parentRect() const {
    if (RectTransform* p = parentRectTransform()) return p->rect();
    return Rect(0, 0, 0, 0);
}

// The minimum corner is minus size times pivot, which puts the pivot at the local origin. With a
// 200 x 100 parent, anchors 0 to 1, sizeDelta (-20, -10) and a centred pivot, the size is 180 x 90
// and the corner (-90, -45).
Rect RectTransform::rect() const {
    if (rectValid_) return rectCache_;
    Rect pr = parentRect();
    Vector2 size = Vector2::Scale(pr.size(), anchorMax_ - anchorMin_) + sizeDelta_;
    rectCache_ = Rect(-size.x * pivot_.x, -size.y * pivot_.y, size.x, size.y);
    rectValid_ = true;
    return rectCache_;
}

// The point in the parent's space where the pivot sits when anchoredPosition is zero. For a parent
// spanning x -100 to 100, anchors 0.25 to 0.75 and pivot 0, x is -100 + 200 * 0.25 = -50.
Vector2 RectTransform::AnchorReference() const {
    Rect pr = parentRect();
    Vector2 a = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    return pr.position() + Vector2::Scale(pr.size(), a);
}

void RectTransform::SyncLocalPosition() {
    Vector2 p = AnchorReference() + anchoredPosition_;
    Vector3 lp = localPosition();
    if (!synced_ || lp.x != p.x || lp.y != p.y) {
        syncing_ = true;
        set_localPosition(Vector3(p.x, p.y, lp.z));
        syncing_ = false;
    }
    // Read back from the transform, so that OnPoseChanged compares with the value it really holds.
    syncedLocal_ = localPosition();
    synced_ = true;
}

// Goes parent first, since a child's anchor reference reads this rectangle. A child that is not a
// RectTransform ends the walk on its branch.
void RectTransform::SyncTree() {
    InvalidateRect();
    SyncLocalPosition();
    for (Transform* c : children())
        if (auto* r = dynamic_cast<RectTransform*>(c)) r->SyncTree();
}

void RectTransform::OnPoseChanged() {
    // A new parent (or a replaced transform) may mean a new parent rectangle.
    if (!syncing_) InvalidateRect();
    // Until the first sync the layout values win, so earlier moves are not read back.
    if (syncing_ || !synced_) return;
    // Someone moved the transform itself: the anchored position follows.
    Vector3 lp = localPosition();
    if (lp.x != syncedLocal_.x || lp.y != syncedLocal_.y) {
        anchoredPosition_ = Vector2(lp.x, lp.y) - AnchorReference();
        syncedLocal_ = lp;
    } else {
        syncedLocal_.z = lp.z;
    }
}

// A pure position change leaves the rectangle as it was, so the children's local positions still
// hold and are not visited.
void RectTransform::Changed(bool sizeChanged) {
    if (sizeChanged) {
        ++layoutVersion_;
        InvalidateRect();
    }
    SyncLocalPosition();
    if (sizeChanged)
        for (Transform* c : children())
            if (auto* r = dynamic_cast<RectTransform*>(c)) r->SyncTree();
}

void RectTransform::set_anchorMin(Vector2 v) {
    if (v == anchorMin_) return;
    anchorMin_ = v;
    Changed(true);
}
void RectTransform::set_anchorMax(Vector2 v) {
    if (v == anchorMax_) return;
    anchorMax_ = v;
    Changed(true);
}
void RectTransform::set_anchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    Changed(false);
}
void RectTransform::set_sizeDelta(Vector2 v) {
    if (v == sizeDelta_) return;
    sizeDelta_ = v;
    Changed(true);
}
void RectTransform::set_pivot(Vector2 v) {
    if (v == pivot_) return;
    pivot_ = v;
    Changed(true);
}
Vector3 RectTransform::anchoredPosition3D() const {
    return {anchoredPosition_.x, anchoredPosition_.y, localPosition().z};
}
void RectTransform::set_anchoredPosition3D(Vector3 v) {
    anchoredPosition_ = Vector2(v.x, v.y);
    Vector3 lp = localPosition();
    syncing_ = true;
    set_localPosition(Vector3(lp.x, lp.y, v.z));
    syncing_ = false;
    Changed(false);
}
// Moves the minimum corner and keeps the maximum one: the size shrinks by d and the pivot shifts
// by its share. With size 100, pivot 0.5 and position 0, going from -50 to -30 gives d = 20, size
// 80 and position 10, so the maximum stays at 50.
void RectTransform::set_offsetMin(Vector2 v) {
    Vector2 d = v - offsetMin();
    sizeDelta_ -= d;
    anchoredPosition_ += Vector2::Scale(d, Vector2(1, 1) - pivot_);
    Changed(true);
}
void RectTransform::set_offsetMax(Vector2 v) {
    Vector2 d = v - offsetMax();
    sizeDelta_ += d;
    anchoredPosition_ += Vector2::Scale(d, pivot_);
    Changed(true);
}

void RectTransform::Set(Vector2 aMin, Vector2 aMax, Vector2 pos, Vector2 size, Vector2 piv) {
    if (synced_ && aMin == anchorMin_ && aMax == anchorMax_ && pos == anchoredPosition_ &&
        size == sizeDelta_ && piv == pivot_)
        return;
    // The pivot counts as a size change because rect() depends on it.
    const bool sizeChanged =
        !(aMin == anchorMin_ && aMax == anchorMax_ && size == sizeDelta_ && piv == pivot_);
    anchorMin_ = aMin;
    anchorMax_ = aMax;
    anchoredPosition_ = pos;
    sizeDelta_ = size;
    pivot_ = piv;
    Changed(sizeChanged || !synced_);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    for (auto& p : c) p = TransformPoint(p);
    return c;
}

// The anchors already give part of the size, so sizeDelta holds the rest: for size 150, a parent
// 200 wide and anchors 0 to 0.5, it becomes 150 - 100 = 50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = axis == Axis::Horizontal ? 0 : 1;
    Rect pr = parentRect();
    Vector2 sd = sizeDelta_;
    sd[i] = size - pr.size()[i] * (anchorMax_[i] - anchorMin_[i]);
    set_sizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float a = end ? 1.0f : 0.0f;
    anchorMin_[i] = a;
    anchorMax_[i] = a;
    sizeDelta_[i] = size;
    // Places the pivot, not the edge: from the right edge with inset 10, size 100 and pivot 0.5 it
    // is -10 - 50 = -60.
    anchoredPosition_[i] = end ? -inset - size * (1.0f - pivot_[i]) : inset + size * pivot_[i];
    Changed(true);
}

// With no canvas above, screen pixels are taken as world units. On false, local is left untouched.
bool RectTransform::ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const {
    const Canvas* cv = gameObject()->GetComponentInParent<Canvas>(true);
    Vector3 world(screen.x, screen.y, 0);
    if (cv && !cv->ScreenToWorld(screen, world)) return false;
    Vector3 l = InverseTransformPoint(world);
    local = Vector2(l.x, l.y);
    return true;
}

Vector2 RectTransform::LocalPointToScreenPoint(Vector2 local) const {
    const Canvas* cv = gameObject()->GetComponentInParent<Canvas>(true);
    Vector3 w = TransformPoint(Vector3(local.x, local.y, 0));
    return cv ? cv->WorldToScreen(w) : Vector2(w.x, w.y);
}

// Tests in local space, so a rotated or scaled rectangle is matched by its own shape and not by
// its screen bounds.
bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    Vector2 l;
    if (!ScreenPointToLocalPoint(screen, l)) return false;
    Rect r = rect();
    return l.x >= r.xMin() && l.x <= r.xMax() && l.y >= r.yMin() && l.y <= r.yMax();
}

void RectTransform::StretchToParent() {
    Set({0, 0}, {1, 1}, {0, 0}, {0, 0}, pivot_);
}

}  // namespace engine

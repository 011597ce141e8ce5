/*
 * Keeps a row of panels and slides their shared content rectangle so the chosen one sits in the
 * middle. Panel i stands at i * step() and the content at -index * step(), so the two offsets
 * cancel. Layout is checked again in LateUpdate, a drag moves the content directly, and its end
 * picks an index for SnapTo to place or tween to.
 */
#include "engine/ui/Carousel.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTweens.h"

namespace engine {

int Carousel::panelCount() const {
    if (!content) return 0;
    int n = 0;
    for (Transform* c : content->children())
        if (c->gameObject()->activeSelf()) ++n;
    return n;
}

float Carousel::step() const {
    float w = panelWidth;
    if (w <= 0) {
        auto* rt = dynamic_cast<RectTransform*>(transform());
        w = rt ? rt->rect().width : 0.0f;
    }
    return w + spacing;
}

void Carousel::OnEnable() {
    UiSystem::EnsureRegistered();
    LayoutPanels();
    SnapTo(index_, false);
}

// Runs every frame, so it writes a rectangle only when its placement differs from the wanted one.
// Inactive children take no slot.
void Carousel::LayoutPanels() {
    RectTransform* c = content.get();
    if (!c) return;
    const float s = step();
    const float w = s - spacing;
    if (c->anchorMin() != Vector2(0.5f, 0.5f) || c->anchorMax() != Vector2(0.5f, 0.5f) ||
        c->pivot() != Vector2(0.5f, 0.5f))
        c->Set({0.5f, 0.5f}, {0.5f, 0.5f}, c->anchoredPosition(), c->sizeDelta(), {0.5f, 0.5f});
    int i = 0;
    for (Transform* t : c->children()) {
        auto* p = dynamic_cast<RectTransform*>(t);
        if (!p || !p->gameObject()->activeSelf()) continue;
        Vector2 want(static_cast<float>(i) * s, 0.0f);
        if (p->anchorMin() != Vector2(0.5f, 0.5f) || p->anchorMax() != Vector2(0.5f, 0.5f) ||
            p->anchoredPosition() != want)
            p->Set({0.5f, 0.5f}, {0.5f, 0.5f}, want, {w, p->sizeDelta().y}, p->pivot());
        ++i;
    }
}

void Carousel::SnapTo(int index, bool animate) {
    const int n = panelCount();
    index = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    const bool changed = index != index_;
    index_ = index;
    // A tween still running would go on writing the position and fight the new target.
    if (snap_) snap_->Kill();
    snap_.reset();
    if (RectTransform* c = content.get()) {
        const float x = -static_cast<float>(index) * step();
        if (animate && snapDuration > 0) {
            snap_ = UiTweens::AnchorPosX(c, x, snapDuration)->SetEase(Ease::OutCubic);
        } else {
            c->set_anchoredPosition(Vector2(x, c->anchoredPosition().y));
        }
    }
    // For an animated snap this fires as the slide begins, not when it ends.
    if (changed) onIndexChanged.Invoke(index_);
}

void Carousel::LateUpdate() {
    LayoutPanels();
}

void Carousel::OnInitializePotentialDrag(PointerEventData&) {
    if (snap_) snap_->Kill();
    snap_.reset();
}

void Carousel::OnBeginDrag(PointerEventData& e) {
    if (!content || e.button != PointerEventData::Button::Left) return;
    dragging_ = true;
    dragStartX_ = e.pressPosition.x;
    contentStartX_ = content->anchoredPosition().x;
}

void Carousel::OnDrag(PointerEventData& e) {
    if (!dragging_ || !content) return;
    Canvas* cv = gameObject()->GetComponentInParent<Canvas>(true);
    // Pointer positions are in screen pixels: at a canvas scale of 2, a 100 pixel drag moves the
    // content 50 units.
    const float scale = cv ? cv->rootCanvas()->scaleFactor() : 1.0f;
    const float dx = (e.position.x - dragStartX_) / scale;
    content->set_anchoredPosition(Vector2(contentStartX_ + dx, content->anchoredPosition().y));
}

void Carousel::OnEndDrag(PointerEventData&) {
    if (!dragging_ || !content) return;
    dragging_ = false;
    const float s = step();
    if (s <= 0) return;
    const float moved = content->anchoredPosition().x - contentStartX_;
    // With a step of 320, content dragged from -320 to -380 rounds to panel 1, but the 60 units
    // moved exceed 0.15 * 320 = 48, so the target becomes 2. SnapTo clamps a target past either
    // end.
    int target = static_cast<int>(std::lround(-content->anchoredPosition().x / s));
    // A short swipe still turns one panel.
    if (target == index_ && std::fabs(moved) > swipeFraction * s) target += moved < 0 ? 1 : -1;
    SnapTo(target, true);
}

}  // namespace engine

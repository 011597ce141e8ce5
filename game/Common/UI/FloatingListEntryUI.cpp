/*
 * Decides each frame whether the pinned row is visible and where it sits. Update turns the frame
 * time into a step t, asks IsTargetInView, and passes t to Fade and to one of the two placement
 * methods, which both end in MoveTo. Placement needs the scrollViewport that Awake looks up.
 * MakeCopy replaces fixedEntry and its canvas group together, so that moving and fading act on the
 * same object.
 */
#include "game/Common/UI/FloatingListEntryUI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace XQ::Common::UI {

namespace {
// Adds a group when the object has none, so that Fade has an alpha to drive however the row was
// built. rt must not be null.
engine::CanvasGroup* GroupOf(engine::RectTransform* rt) {
    engine::GameObject* go = rt->gameObject();
    auto* group = go->GetComponent<engine::CanvasGroup>();
    return group ? group : go->AddComponent<engine::CanvasGroup>();
}
}  // namespace

void FloatingListEntryUI::Awake() {
    if (engine::ScrollRect* scroll = scrollRect.get())
        scrollViewport = scroll->viewport ? scroll->viewport.get() : dynamic_cast<engine::RectTransform*>(scroll->transform());
    if (engine::RectTransform* fixed = fixedEntry.get()) fixedEntryCanvas = GroupOf(fixed);
    // A fixedEntry assigned beforehand wins over cloning here; SetTarget makes no such check and
    // replaces it.
    if (autoCloneTarget && targetEntry && !fixedEntry) MakeCopy();
}

void FloatingListEntryUI::SetTarget(engine::RectTransform* newTarget) {
    // With null the existing copy stays, and Update goes on to treat the row as missing.
    targetEntry = newTarget;
    if (autoCloneTarget && newTarget) MakeCopy();
}

void FloatingListEntryUI::MakeCopy() {
    engine::RectTransform* row = targetEntry.get();
    engine::ScrollRect* scroll = scrollRect.get();
    if (!row) return;
    // One pinned copy at a time: a copy of an earlier row would stay drawn over the list.
    if (engine::GameObject* old = madeCopy_.get()) engine::Object::Destroy(old);
    // Beside the scroll view (drawn after it, outside its mask); without one, beside the row's
    // parent.
    engine::Transform* parent = scroll ? scroll->transform()->parent() : row->parent() ? row->parent()->parent() : nullptr;
    engine::GameObject* copy = engine::Instantiate(row->gameObject(), parent);
    copy->set_name(row->gameObject()->name() + "_Fixed");
    if (scroll && copy->transform()->parent() == scroll->transform()->parent())
        copy->transform()->SetSiblingIndex(scroll->transform()->GetSiblingIndex() + 1);
    // Remembered apart from fixedEntry, so that the next call destroys only an object made here
    // and not one assigned from outside.
    madeCopy_ = copy;
    fixedEntry = dynamic_cast<engine::RectTransform*>(copy->transform());
    if (engine::RectTransform* fixed = fixedEntry.get()) fixedEntryCanvas = GroupOf(fixed);
}

bool FloatingListEntryUI::IsTargetInView() const {
    engine::RectTransform* row = targetEntry.get();
    engine::RectTransform* view = scrollViewport.get();
    engine::ScrollRect* scroll = scrollRect.get();
    if (!row || !view || !scroll) return false;
    auto* canvas = scroll->GetComponentInParent<engine::Canvas>();
    // A missing canvas or viewport counts as out of view, which makes Update fade the copy in.
    if (!canvas) return false;
    return view->ContainsScreenPoint(canvas->WorldToScreen(row->position()));
}

// side is 1 for the top edge and -1 for the bottom. The position is taken as the middle of the
// rectangle: at y 500, with height 400 and scale 1, the edges are 700 and 300.
float FloatingListEntryUI::EdgeY(float side) const {
    engine::RectTransform* view = scrollViewport.get();
    if (!view) return 0.0f;
    return view->position().y + side * view->rect().height * view->lossyScale().y * 0.5f;
}

void FloatingListEntryUI::Fade(bool show, float t) {
    engine::CanvasGroup* group = fixedEntryCanvas.get();
    if (!group) return;
    const float target = show ? 1.0f : 0.0f;
    // Covers the fraction t of the remaining gap: with t at 0.5, alpha goes from 0 to 0.5, 0.75,
    // 0.875. Input switches at once, so a copy fading out stops taking clicks immediately.
    group->alpha = group->alpha + (target - group->alpha) * t;
    group->interactable = show;
    group->blocksRaycasts = show;
}

void FloatingListEntryUI::MoveTo(engine::Vector3 edge, float offsetYSign, float t) {
    engine::RectTransform* fixed = fixedEntry.get();
    if (!fixed) return;
    engine::Vector3 local = fixed->parent() ? fixed->parent()->InverseTransformPoint(edge) : edge;
    // The sign turns the y offset inward: with an offset of 10, the top edge passes -1 and ends 10
    // lower, while the bottom passes 1 and ends 10 higher.
    engine::Vector2 wanted(local.x + FixedEntryPosOffset.x, local.y + offsetYSign * FixedEntryPosOffset.y);
    if (moveFixedEntrySmoothly)
        fixed->set_anchoredPosition(engine::Vector2::Lerp(fixed->anchoredPosition(), wanted, t));
    else
        fixed->set_anchoredPosition(wanted);
}

void FloatingListEntryUI::PlaceAtBottom(float t) {
    engine::RectTransform* view = scrollViewport.get();
    if (!view) return;
    engine::Vector3 p = view->position();
    MoveTo(engine::Vector3(p.x, EdgeY(-1.0f), p.z), 1.0f, t);
}

void FloatingListEntryUI::PlaceAtNearerEdge(float t) {
    engine::RectTransform* view = scrollViewport.get();
    engine::RectTransform* row = targetEntry.get();
    if (!view || !row) return;
    const float y = row->position().y, top = EdgeY(1.0f), bottom = EdgeY(-1.0f);
    // With edges at 700 and 300, a row at 800 is 100 from the top and 500 from the bottom, so the
    // copy goes to the top.
    const bool atTop = std::fabs(y - top) < std::fabs(y - bottom);  // a tie goes to the bottom
    engine::Vector3 p = view->position();
    MoveTo(engine::Vector3(p.x, atTop ? top : bottom, p.z), atTop ? -1.0f : 1.0f, t);
}

void FloatingListEntryUI::Update() {
    if (!scrollRect || !fixedEntry) return;
    // At speed 30 a frame of 1/60 s gives t = 0.5. From 1/30 s upward the clamp holds it at 1, so
    // a slow frame lands on the target instead of overshooting.
    const float t = std::clamp(engine::Time::deltaTime() * transitionSpeed, 0.0f, 1.0f);
    engine::RectTransform* row = targetEntry.get();
    if (!row) {
        Fade(alwaysShowBottomIfMissing, t);
        PlaceAtBottom(t);
        return;
    }
    const bool inView = IsTargetInView();
    // An inactive row still has a position, so this test comes before the one for inView;
    // otherwise a hidden row could fade the copy out.
    if (alwaysShowBottomIfMissing && !row->gameObject()->activeInHierarchy()) {
        Fade(true, t);
        PlaceAtBottom(t);
    } else if (inView) {
        // Faded without being moved, so the copy disappears where it last stood.
        Fade(false, t);
    } else {
        PlaceAtNearerEdge(t);
        Fade(true, t);
    }
}

}  // namespace XQ::Common::UI

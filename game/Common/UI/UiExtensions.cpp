// The UI half of XQ::Extensions: slider limits and scroll-view positioning.
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "game/Common/Extensions/Extensions.h"

namespace XQ {

void Extensions::SetLimits(engine::Slider* slider, float min, float max) {
    if (!slider) return;
    slider->set_minValue(min);
    slider->set_maxValue(max);
}

void Extensions::SetLimits(engine::Slider* slider, float min, float max, bool wholeNumbers) {
    if (!slider) return;
    // The whole-number mode is set first, so the limits are applied with the new mode in force.
    slider->set_wholeNumbers(wholeNumbers);
    SetLimits(slider, min, max);
}

void Extensions::SetLimits(engine::Slider* slider, const SliderLimit& limits) {
    SetLimits(slider, limits.Min, limits.Max, limits.WholeNumbers);
}

// Works out the anchored position that brings the target to the content's present reference point
// in the view, shifted by offset.x. Only x is computed; y stays as the content has it. Missing
// parts give (0, 0), which cannot be told from a real result.
engine::Vector2 Extensions::GetItemAnchoredPosition(engine::ScrollRect* scroll, engine::RectTransform* target,
                                                    engine::Vector2 offset) {
    if (!scroll || !target || !scroll->content) return {0, 0};
    // Pending layout first, so the positions read are the ones about to be shown.
    for (engine::Canvas* canvas : engine::Canvas::RootCanvases())
        if (auto* rt = dynamic_cast<engine::RectTransform*>(canvas->transform()))
            engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    engine::Transform* view = scroll->transform();
    // Both points are measured in the scroll view's space, so their difference does not depend on
    // how far the content is scrolled. With content at 0, target at 300 and an offset of 20, x
    // becomes 20 + (0 - 300) = -280.
    float contentX = view->InverseTransformPoint(scroll->content->position()).x;
    float targetX = view->InverseTransformPoint(target->position()).x;
    return {offset.x + (contentX - targetX), scroll->content->anchoredPosition().y};
}

void Extensions::ScrollTo(engine::ScrollRect* scroll, engine::RectTransform* target, engine::Vector2 offset) {
    // Checked here as well, because the (0, 0) returned for missing parts would otherwise move the
    // content.
    if (!scroll || !target || !scroll->content) return;
    scroll->content->set_anchoredPosition(GetItemAnchoredPosition(scroll, target, offset));
}

namespace {
engine::Coroutine SetAfterFrames(engine::Ref<engine::ScrollRect> scroll, float position, int frames,
                                 bool vertical) {
    // Each pass waits for one end of frame, so 2 frames means the second one from the start.
    for (int i = 0; i < frames; ++i) co_await engine::WaitForEndOfFrame{};
    // The scroll view may have been destroyed during the wait, which is why the routine holds a
    // Ref and tests it again.
    if (!scroll) co_return;
    if (vertical)
        scroll->set_verticalNormalizedPosition(position);
    else
        scroll->set_horizontalNormalizedPosition(position);
}

void SetPosition(engine::ScrollRect* scroll, float position, int afterFrames, bool vertical) {
    if (!scroll) return;
    // Zero or a negative count applies the position at once, without a routine.
    if (afterFrames <= 0) {
        if (vertical)
            scroll->set_verticalNormalizedPosition(position);
        else
            scroll->set_horizontalNormalizedPosition(position);
        return;
    }
    // The routine is started on the scroll view itself, so callers need no component of their own.
    scroll->StartCoroutine(SetAfterFrames(scroll, position, afterFrames, vertical));
}
}  // namespace

void Extensions::SetVerticalPosition(engine::ScrollRect* scroll, float normalizedPosition, int afterFrames) {
    SetPosition(scroll, normalizedPosition, afterFrames, true);
}

void Extensions::SetHorizontalPosition(engine::ScrollRect* scroll, float normalizedPosition,
                                       int afterFrames) {
    SetPosition(scroll, normalizedPosition, afterFrames, false);
}

}  // namespace XQ

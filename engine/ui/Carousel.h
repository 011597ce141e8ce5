#pragma once
// Panels side by side in a content rectangle that is dragged sideways and always comes to
// rest with one whole panel centred. A short fast swipe moves one panel; a long drag moves
// to the nearest.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Carousel : public Component,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IInitializePotentialDragHandler {
    ENGINE_COMPONENT(Carousel)
public:
    Ref<RectTransform> content;  // its active children are the panels
    float panelWidth = 0.0f;     // 0: the carousel's own width
    float spacing = 0.0f;
    float snapDuration = 0.25f;
    float swipeFraction = 0.15f;  // of a panel: a drag this far moves one panel
    ENGINE_FIELDS(content, panelWidth, spacing, snapDuration, swipeFraction)
    Event<int> onIndexChanged;

    int currentIndex() const { return index_; }
    int panelCount() const;
    void SnapTo(int index, bool animate = true);
    void Next() { SnapTo(index_ + 1); }
    void Previous() { SnapTo(index_ - 1); }
    bool isDragging() const { return dragging_; }
    float step() const;

    void OnEnable() override;
    void LateUpdate() override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

private:
    void LayoutPanels();
    int index_ = 0;
    bool dragging_ = false;
    float dragStartX_ = 0.0f, contentStartX_ = 0.0f;
    TweenPtr snap_;
};

}  // namespace engine

#pragma once
// A content rectangle moved inside a viewport by dragging or the wheel, horizontally and/or
// vertically; elastic (springs back past the edges), clamped or free; with inertia after a
// drag. normalizedPosition is (0, 0) at the bottom-left of the content and (1, 1) at the
// top-right. Optional scrollbars follow and drive it.
#include "engine/core/Event.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    ENGINE_COMPONENT(ScrollRect)
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: this object's rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    ENGINE_FIELDS(content, viewport, horizontal, vertical, movementType, elasticity, inertia,
                  decelerationRate, scrollSensitivity, horizontalScrollbar, verticalScrollbar)
    Event<Vector2> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void set_velocity(Vector2 v) { velocity_ = v; }
    Vector2 normalizedPosition() const;
    void set_normalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void set_horizontalNormalizedPosition(float v);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void set_verticalNormalizedPosition(float v);
    void StopMovement() { velocity_ = Vector2(); }
    bool isDragging() const { return dragging_; }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

protected:
    RectTransform* viewRect() const;
    // Content bounds and view bounds in the view's local space.
    void Bounds(Rect& contentBounds, Rect& viewBounds) const;
    // How far the content is past the view's edges (zero when inside).
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    void UpdateScrollbars();
    void HookScrollbars();
    bool LocalPoint(Vector2 screen, Vector2& local) const;
    static float RubberDelta(float overStretching, float viewSize);

    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStartLocal_, contentStartPosition_;
    Vector2 prevPosition_;
    bool hasPrev_ = false;
    bool settingScrollbars_ = false;
    // Scrollbars the player drags move the content.
    Ref<Scrollbar> hookedH_, hookedV_;
    EventToken tokenH_ = 0, tokenV_ = 0;
};

}  // namespace engine

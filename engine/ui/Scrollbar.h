/*
 * Holds a raw value and a handle size, and shows both by moving the anchors of handleRect inside
 * its parent. Pointer state and tinting come from Selectable; the drag handlers only add the
 * movement.
 */
#pragma once
// A handle that slides along a track: value 0..1, handle size 0..1, optional steps.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler {
    ENGINE_COMPONENT(Scrollbar)
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    // This field, direction and numberOfSteps are plain data: assigning one does not move the
    // handle until a setter or OnEnable next runs.
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    int numberOfSteps = 0;
    Event<float> onValueChanged;

    // Visits value_ and size_ directly, so a visitor that writes them bypasses the setters and
    // raises no event.
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        Selectable::VisitFields(self, v);
        v("handleRect", self.handleRect);
        v("direction", self.direction);
        v("numberOfSteps", self.numberOfSteps);
        v("value", self.value_);
        v("size", self.size_);
    }

    float value() const;
    void set_value(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void set_size(float s);

    void OnEnable() override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    float value_ = 0.0f, size_ = 0.2f;
    float grabOffset_ = 0.0f;
};

}  // namespace engine

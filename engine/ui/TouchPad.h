#pragma once
// A touch pad of the touch kit: an area whose drags write two named per-frame axes of the
// on-screen control registry, the drag's movement in pixels this frame times the sensitivity
// (x to the right, y upwards), 0 in a frame without movement.
//
//   yaw += engine::TouchControls::GetAxis("TouchPad-X") * speed;
//
// The pad follows the first finger (or the left mouse button) that came down on it until that
// one lifts; other fingers on it are ignored. Movement counts from the first pixel (no drag
// threshold). A pad that is not interactable takes no new finger and lets go of its own.
#include <string>

#include "engine/core/Event.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Selectable.h"

namespace engine {

class TouchPad : public Selectable,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
    ENGINE_COMPONENT(TouchPad)
public:
    std::string horizontalAxisName = "TouchPad-X";
    std::string verticalAxisName = "TouchPad-Y";
    float xSensitivity = 1.0f;
    float ySensitivity = 1.0f;
    // The finger came down, moved (e.delta: its movement since the last event), lifted.
    Event<PointerEventData&> onPointerDown;
    Event<PointerEventData&> onMove;
    Event<PointerEventData&> onLift;
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        Selectable::VisitFields(self, v);
        v("horizontalAxisName", self.horizontalAxisName);
        v("verticalAxisName", self.verticalAxisName);
        v("xSensitivity", self.xSensitivity);
        v("ySensitivity", self.ySensitivity);
    }

    TouchPad();
    bool touched() const { return finger_ != kNoFinger; }
    int finger() const { return finger_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

private:
    static constexpr int kNoFinger = -1000;
    void Lift(PointerEventData& e);
    int finger_ = kNoFinger;
    std::string axisX_, axisY_;  // as registered at enable
};

}  // namespace engine

#pragma once
// A touch button that also drives a named axis of the on-screen control registry while held:
// `pressedValue` while a finger is on it, `releasedValue` otherwise, reached at once or, with a
// `sensitivity`, moving there by that many units a second (unscaled time).
//
//   the "Decal-Rotation" pad arrow: axisName "Decal-Rotation", pressedValue -1
#include <string>

#include "engine/ui/TouchButton.h"

namespace engine {

class TouchAxisButton : public TouchButton {
    ENGINE_COMPONENT(TouchAxisButton)
public:
    std::string axisName;
    float pressedValue = 1.0f;
    float releasedValue = 0.0f;
    float sensitivity = 0.0f;  // units per second; 0 or less: at once
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        TouchButton::VisitFields(self, v);
        v("axisName", self.axisName);
        v("pressedValue", self.pressedValue);
        v("releasedValue", self.releasedValue);
        v("sensitivity", self.sensitivity);
    }

    // The value this widget last wrote.
    float value() const { return value_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    void OnHeldChanged(bool held) override;

private:
    void Write(float v);
    float target() const { return touched() ? pressedValue : releasedValue; }
    float value_ = 0.0f;
    std::string registeredAxis_;
};

}  // namespace engine

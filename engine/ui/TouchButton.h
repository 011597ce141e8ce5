#pragma once
// An on-screen button of the touch kit: held while a finger (or the left mouse button) is down on
// it, published in the on-screen control registry under `buttonName`, so game code reads it by
// name as it reads keys:
//
//   engine::TouchControls::GetButton("Gas");          // held
//   engine::TouchControls::GetButtonDown("Jump-Bttn"); // pressed this frame
//
// Several fingers may hold it; it lets go when the last one lifts. A press needs the button
// interactable (here and in its canvas groups); turning it off, disabling or hiding it lets go.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class TouchButton : public Selectable {
    ENGINE_COMPONENT(TouchButton)
public:
    std::string buttonName;  // empty: not in the registry (the events still fire)
    // The first finger down and the last one up.
    Event<PointerEventData&> onPointerDown;
    Event<PointerEventData&> onPointerUp;
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        Selectable::VisitFields(self, v);
        v("buttonName", self.buttonName);
    }

    // As the registry has it this frame.
    bool held() const;
    bool pressedThisFrame() const;
    bool releasedThisFrame() const;
    // Whether a finger is down on this widget now (before the registry settles).
    bool touched() const { return !fingers_.empty(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    // The first finger came down (true) or the last one lifted (false).
    virtual void OnHeldChanged(bool held) { (void)held; }

private:
    void LetGo();
    std::vector<int> fingers_;
    std::string registered_;  // the name registered at enable, released under the same name
};

}  // namespace engine

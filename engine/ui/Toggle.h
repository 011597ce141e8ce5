#pragma once
// An on/off switch: a click flips isOn (unless its group forbids switching the last one
// off); the graphic shows while on. onValueChanged reports each change.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Toggle)
public:
    Ref<Graphic> graphic;  // the check mark
    Event<bool> onValueChanged;
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        Selectable::VisitFields(self, v);
        v("graphic", self.graphic);
        v("isOn", self.isOn_);
    }

    bool isOn() const { return isOn_; }
    void set_isOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return group_.get(); }
    void set_group(ToggleGroup* g);

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void UpdateGraphic();
    bool isOn_ = true;
    Ref<ToggleGroup> group_;
};

}  // namespace engine

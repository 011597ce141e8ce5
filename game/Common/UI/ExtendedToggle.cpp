/*
 * Takes over the toggle's state at start and on each later change, switching the two object lists
 * in opposite directions.
 */
#include "game/Common/UI/ExtendedToggle.h"

#include "engine/ui/Toggle.h"

namespace XQ::Common::UI {

void ExtendedToggle::Start() {
    auto* toggle = GetComponent<engine::Toggle>();
    if (!toggle) return;
    value = toggle->isOn();
    Apply();
    // The listener holds a Ref, so a change arriving after this component is gone does nothing.
    engine::Ref<ExtendedToggle> self(this);
    toggle->onValueChanged.Add([self](bool on) {
        ExtendedToggle* t = self.get();
        if (!t || on == t->value) return;
        t->value = on;
        t->Apply();
    });
}

void ExtendedToggle::Apply() {
    for (auto& o : OnObjects)
        if (engine::GameObject* go = o.get()) go->SetActive(value);
    for (auto& o : OffObjects)
        if (engine::GameObject* go = o.get()) go->SetActive(!value);
}

}  // namespace XQ::Common::UI

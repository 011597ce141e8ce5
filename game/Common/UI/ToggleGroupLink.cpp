/*
 * Awake hands Group to the toggle, and does nothing if either is missing.
 */
#include "game/Common/UI/ToggleGroupLink.h"

#include "engine/ui/Toggle.h"

namespace XQ::Common::UI {

void ToggleGroupLink::Awake() {
    if (auto* toggle = GetComponent<engine::Toggle>())
        if (engine::ToggleGroup* g = Group.get()) toggle->set_group(g);
}

}  // namespace XQ::Common::UI

#pragma once
// A clickable selectable: onClick runs on a click (press and release on it) while interactable.
#include "engine/core/EventList.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Button)
public:
    // Listeners wired in the file, then those added by code.
    EventList<> onClick;
    ENGINE_FIELDS_WITH_BASE(Selectable, onClick)

    void OnPointerClick(PointerEventData& e) override;
    // As if clicked (ignored while not interactable).
    void Press();
};

}  // namespace engine

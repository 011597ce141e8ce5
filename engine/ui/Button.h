#pragma once
// A clickable selectable: onClick runs on a click (press and release on it) while interactable.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Button)
public:
    Event<> onClick;

    void OnPointerClick(PointerEventData& e) override;
    // As if clicked (ignored while not interactable).
    void Press();
};

}  // namespace engine

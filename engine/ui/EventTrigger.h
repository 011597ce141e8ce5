/*
 * Lets one object react to pointer events through registered callbacks. Each handler override only
 * passes its event kind to Run, which calls the matching entries with the same event data, so what
 * one callback changes in it the next one sees. Because the component implements the handler
 * interfaces itself, the EventSystem look-up stops at its object while it is enabled, even for a
 * kind without entries, and parents are not asked.
 */
#pragma once
// Handlers per event kind on one object, for code that wires callbacks rather than
// subclassing (the on-screen controls, the camera drag pads).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

// Keys that tie an Entry to one handler override; a new kind needs both a value here and an
// override that runs it.
enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    Drag,
    Drop,
    Scroll,
    InitializePotentialDrag,
    BeginDrag,
    EndDrag
};

class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler {
    ENGINE_COMPONENT(EventTrigger)
public:
    // A default entry answers clicks.
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        Event<PointerEventData&> callback;
    };
    // Open to direct edits: Run calls every entry of a kind, while AddListener joins the first one
    // it finds.
    std::vector<Entry> triggers;

    // Adds a handler for a kind (a new entry, or the existing one of that kind).
    EventToken AddListener(EventTriggerType kind, std::function<void(PointerEventData&)> fn);

    void OnPointerEnter(PointerEventData& e) override { Run(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Run(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Run(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Run(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Run(EventTriggerType::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override {
        Run(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(PointerEventData& e) override { Run(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Run(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Run(EventTriggerType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Run(EventTriggerType::Drop, e); }
    void OnScroll(PointerEventData& e) override { Run(EventTriggerType::Scroll, e); }

private:
    void Run(EventTriggerType kind, PointerEventData& e);
};

}  // namespace engine

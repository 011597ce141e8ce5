/*
 * Files callbacks under their event kind and calls the matching ones when an event of that kind
 * arrives.
 */
#include "engine/ui/EventTrigger.h"

namespace engine {

EventToken EventTrigger::AddListener(EventTriggerType kind, std::function<void(PointerEventData&)> fn) {
    for (Entry& e : triggers)
        if (e.eventID == kind) return e.callback.Add(std::move(fn));
    triggers.push_back(Entry{kind, {}});
    return triggers.back().callback.Add(std::move(fn));
}

void EventTrigger::Run(EventTriggerType kind, PointerEventData& e) {
    // Checked here too, so a direct call on a disabled or inactive trigger does nothing.
    if (!isActiveAndEnabled()) return;
    // Copy: a handler may add entries.
    std::vector<Event<PointerEventData&>> calls;
    for (Entry& entry : triggers)
        if (entry.eventID == kind) calls.push_back(entry.callback);
    for (auto& c : calls) c.Invoke(e);
}

}  // namespace engine

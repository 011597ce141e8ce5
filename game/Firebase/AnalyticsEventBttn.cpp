/*
 * Hooks the click of the button beside it to AnalyticsMan::LogEvent; EventName is read at each
 * click, so later changes count.
 */
#include "game/Firebase/AnalyticsEventBttn.h"

#include "engine/ui/Button.h"
#include "game/Firebase/AnalyticsMan.h"

namespace XQ {

void AnalyticsEventBttn::Awake() {
    engine::Button* button = GetComponent<engine::Button>();
    if (!button) return;
    engine::Ref<AnalyticsEventBttn> self(this);
    button->onClick.Add([self] {
        if (AnalyticsEventBttn* b = self.get()) AnalyticsMan::LogEvent(b->EventName);
    });
}

}  // namespace XQ

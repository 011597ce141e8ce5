/*
 * Hooks the click at creation but reads Url when clicked, so an address changed later is the one
 * opened.
 */
#include "game/Common/UI/OpenUrlBttn.h"

#include "engine/core/Object.h"
#include "engine/platform/Links.h"
#include "engine/ui/Button.h"

namespace XQ::Common {

void OpenUrlBttn::Awake() {
    auto* button = GetComponent<engine::Button>();
    if (!button) return;
    engine::Ref<OpenUrlBttn> self(this);
    button->onClick.Add([self] {
        if (self) engine::Links::OpenURL(self->Url);
    });
}

}  // namespace XQ::Common

/*
 * Enabling subscribes to language changes and refreshes at once, which also catches a change made
 * while the component was disabled. Disabling drops the subscription.
 */
#include "game/Common/UI/TranslatedText.h"

#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "game/Common/UI/RtlLabel.h"
#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Common/Util/Localization/Translation.h"

namespace XQ::Common::UI {

void TranslatedText::Refresh() {
    if (Key.empty()) return;
    if (auto* rtl = GetComponent<RtlLabel>()) {
        // RtlLabel shapes and wraps by itself, so it gets the plain translation; the shaped form
        // from GetFixed is for a bare text component.
        rtl->set_text(Translation::Get(Key));
        return;
    }
    if (auto* text = GetComponent<engine::Text>()) text->text = Translation::GetFixed(Key);
}

void TranslatedText::OnEnable() {
    engine::Ref<TranslatedText> self(this);
    languageChanged_ = engine::Subscription(LanguageSelector::OnLanguageChange, [self] {
        if (self) self->Refresh();
    });
    Refresh();
}

void TranslatedText::OnDisable() {
    languageChanged_.Reset();
}

}  // namespace XQ::Common::UI

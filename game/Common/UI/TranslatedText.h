#pragma once
// Fills the label on its object from the translation table by key, in the selected language
// (Arabic shaped), and again whenever the language changes. With an RtlLabel on the object
// the text goes through it (line breaks for long Arabic texts).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Registry.h"

namespace XQ::Common::UI {

class TranslatedText : public engine::Component {
    ENGINE_COMPONENT(TranslatedText)
public:
    std::string Key;
    ENGINE_FIELDS(Key)

    void Refresh();

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Subscription languageChanged_;
};

}  // namespace XQ::Common::UI

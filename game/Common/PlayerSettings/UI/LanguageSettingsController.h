#pragma once
// The language panel: two buttons and/or two toggles that set the stored language (each pair
// optional).
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"

class LanguageSettingsController : public engine::Component {
    ENGINE_COMPONENT(LanguageSettingsController)
public:
    engine::Ref<engine::Button> ArabicBttn;
    engine::Ref<engine::Button> EnglishBttn;
    engine::Ref<engine::Toggle> ArabicToggle;
    engine::Ref<engine::Toggle> EnglishToggle;
    ENGINE_FIELDS(ArabicBttn, EnglishBttn, ArabicToggle, EnglishToggle)

    void Awake() override;
};

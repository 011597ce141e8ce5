#pragma once
// The selected language (stored under "Language": 0 Arabic, the default, 1 English) and the
// component that makes a UI object follow it: one of two objects, sprites or texts, or only
// the text's left/right alignment (mirrored for Arabic).
//
//   LanguageSelector::set_SelectedLanguage(LanguageSelector::Languages::English); // stored, then announced
//   selector->Text = pair.GetAllFixed(); selector->UpdateLanguage();
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/render/Sprite.h"
#include "game/Common/DataTypes/Callbacks.h"

namespace XQ {

class LanguageSelector : public engine::Component {
public:
    ENGINE_COMPONENT(LanguageSelector)

    enum class Languages : int32_t { Arabic = 0, English = 1 };
    enum class LanguageSelectionType : int32_t { Objects = 0, Sprites = 1, Text = 2, TextAlignmentOnly = 3 };

    // Raised after the stored language was written (also when it did not change).
    static inline VoidCallback OnLanguageChange;
    // Any stored value other than 0 reads as English wherever a pair is read.
    static Languages SelectedLanguage();
    static int SelectedLanguageValue();
    static void set_SelectedLanguage(Languages language);
    static void set_SelectedLanguage(int value);

    LanguageSelectionType Type = LanguageSelectionType::Text;
    bool SubscribeToLanguageChange = true;
    std::array<std::string, 2> Text;  // [0] Arabic (already shaped), [1] English
    bool ChangeAlignment = false;
    std::array<std::shared_ptr<engine::Sprite>, 2> Sprites;
    std::array<engine::Ref<engine::GameObject>, 2> SceneObjects;
    bool ChangeFontSize = false;
    float ArabicSize = 20.0f;
    float EnglishSize = 20.0f;
    ENGINE_FIELDS(Type, SubscribeToLanguageChange, Text, ChangeAlignment, Sprites, SceneObjects,
                  ChangeFontSize, ArabicSize, EnglishSize)

    // Applies the selected language to this object.
    void UpdateLanguage();
    // Layout commands: copy the label's text into Text[1]; shape Text[0]; swap the shown text.
    void GetTextValue();
    void FixArabicText();
    void SwapTextValue();

    void Awake() override;
    void OnDestroy() override;

    static void ResetStatics();

private:
    // Kept for the component's life, whatever SubscribeToLanguageChange says later.
    engine::Subscription languageSubscription;
};

}  // namespace XQ

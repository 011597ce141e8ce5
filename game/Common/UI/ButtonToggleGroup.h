#pragma once
// Exclusive selection over a row of ButtonToggles (tab bars, option rows): a click on a
// member's button selects it and refreshes every member's look. The group sets itself up two
// frames after its first frame; clicks before that do nothing through it.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/render/Sprite.h"
#include "game/Common/DataTypes/VessaEvent.h"
#include "game/Common/UI/ButtonToggle.h"

namespace XQ::Common::UI {

class ButtonToggleGroup : public engine::Component {
    ENGINE_COMPONENT(ButtonToggleGroup)
public:
    std::vector<engine::Ref<ButtonToggle>> Toggles;
    bool SelectDefault = false;
    int DefaultSelected = 0;
    bool EnableDisableActiveObject = false;
    bool ChangeColor = true;
    engine::Color ActiveColor = engine::Color::white();
    engine::Color NormalColor = engine::Color::white();
    bool ChangeSprite = false;
    std::shared_ptr<engine::Sprite> ActiveSprite;
    std::shared_ptr<engine::Sprite> NormalSprite;
    bool UseOutlineComponent = false;
    int ActiveIndex = -1;
    VessaIntEvent OnValueChanged;  // with ActiveIndex after each refresh
    ENGINE_FIELDS(Toggles, SelectDefault, DefaultSelected, EnableDisableActiveObject, ChangeColor, ActiveColor,
                  NormalColor, ChangeSprite, ActiveSprite, NormalSprite, UseOutlineComponent, ActiveIndex,
                  OnValueChanged)

    // Selects by index (an index outside the list refreshes without changing the selection);
    // the current index does nothing.
    void UpdateSelected(int selected);
    void UpdateSelected(ButtonToggle* selected);

    void Start() override;
    bool isSetUp() const { return setUp_; }

private:
    engine::Coroutine SetUpAfterTwoFrames();
    void SetUp();

    bool setUp_ = false;
};

}  // namespace XQ::Common::UI

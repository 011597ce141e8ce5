#pragma once
// A button with an active and a normal look: sprite, colour, shown objects and an outline.
// ButtonToggleGroup drives a row of them.
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "game/Common/DataTypes/VessaEvent.h"

namespace XQ::Common::UI {

// Raised with the new state.
using ToggleStateChangeEvent = VessaEvent<bool>;

class ButtonToggle : public engine::Component {
    ENGINE_COMPONENT(ButtonToggle)
public:
    bool ChangeObjects = false;
    engine::Ref<engine::GameObject> ActiveObject;  // shown when active (with ChangeObjects)
    engine::Ref<engine::GameObject> OtherObject;   // shown when not active (with ChangeObjects)
    engine::Ref<engine::GameObject> ConnectedUI;   // shown when active, always
    ToggleStateChangeEvent OnStateChanged;
    engine::Ref<engine::Image> TargetImage;  // receives the colour when set
    engine::Ref<engine::Image> image;        // the own image: the sprite (and colour without TargetImage)
    ENGINE_FIELDS(ChangeObjects, ActiveObject, OtherObject, ConnectedUI, OnStateChanged, TargetImage, image)

    // Applies one state; a null sprite or no colour leaves that part as it is.
    void SetActive(bool value, std::shared_ptr<engine::Sprite> sprite, std::optional<engine::Color> color = {});
    // The outline effect on the same object, when there is one.
    void UpdateOutline(bool active);

    void Start() override;

private:
    engine::Image* OwnImage();
};

}  // namespace XQ::Common::UI

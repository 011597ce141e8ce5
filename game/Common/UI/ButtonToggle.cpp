/*
 * Applies a state handed in from outside to one button's visuals and linked objects, then
 * announces it. The component keeps no state of its own, so the caller decides which toggle is
 * active and passes the matching sprite and colour.
 */
#include "game/Common/UI/ButtonToggle.h"

#include "engine/ui/Outline.h"

namespace XQ::Common::UI {

void ButtonToggle::Start() {
    OwnImage();
}

engine::Image* ButtonToggle::OwnImage() {
    // Also taken on first use: a group may refresh a toggle that has not had its first frame.
    if (!image) image = GetComponent<engine::Image>();
    return image.get();
}

void ButtonToggle::SetActive(bool value, std::shared_ptr<engine::Sprite> sprite, std::optional<engine::Color> color) {
    engine::Image* own = OwnImage();
    engine::Image* target = TargetImage.get();
    if (own || target) {
        // The sprite goes to the own image even when TargetImage is set; only the colour is
        // redirected.
        if (sprite && own) own->sprite = std::move(sprite);
        if (color) {
            if (target)
                target->color = *color;
            else if (own)
                own->color = *color;
        }
    }
    if (ChangeObjects) {
        if (engine::GameObject* a = ActiveObject.get()) a->SetActive(value);
        if (engine::GameObject* o = OtherObject.get()) o->SetActive(!value);
    }
    if (engine::GameObject* c = ConnectedUI.get()) c->SetActive(value);
    // Raised last, after the visuals have changed, and on every call, even when the value is the
    // same as before.
    OnStateChanged.Invoke(value);
}

void ButtonToggle::UpdateOutline(bool active) {
    if (auto* outline = GetComponent<engine::Outline>()) outline->set_enabled(active);
}

}  // namespace XQ::Common::UI

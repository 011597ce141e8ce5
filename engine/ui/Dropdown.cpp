/*
 * Keeps a chosen index into a list of options, shows that option in the caption, and builds a
 * popup list on demand. Show creates a blocker and one button per option under the root canvas;
 * clicking an item sets the value and then hides the list, while clicking the blocker only hides
 * it. Value changes go through Set, which clamps the index and decides whether listeners hear of
 * it.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

void Dropdown::set_value(int v) {
    Set(v, true);
}
void Dropdown::SetValueWithoutNotify(int v) {
    Set(v, false);
}

void Dropdown::Set(int v, bool notify) {
    // With three options, 7 becomes 2 and -1 becomes 0; with none the value is 0.
    v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    // The same index raises no event, but the caption is redrawn because the option's text or
    // image may have changed.
    if (v == value_) {
        RefreshShownValue();
        return;
    }
    value_ = v;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back(OptionData{t, nullptr});
    RefreshShownValue();
}

// Resets the value without notifying listeners.
void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    const OptionData* o = (value_ >= 0 && value_ < static_cast<int>(options.size()))
                              ? &options[static_cast<size_t>(value_)]
                              : nullptr;
    if (Text* t = captionText.get()) t->text = o ? o->text : "";
    if (Image* i = captionImage.get()) {
        i->sprite = o ? o->image : nullptr;
        // An image without a sprite is switched off instead of being drawn as a plain rectangle.
        i->set_enabled(i->sprite != nullptr);
    }
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The list and blocker hang under the root canvas, not under this object, so disabling it
    // would leave them on screen.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left || !IsInteractable()) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !isActiveAndEnabled() || !IsInteractable()) return;
    Canvas* cv = gameObject()->GetComponentInParent<Canvas>(true);
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!cv || !self) return;
    RectTransform* root = cv->rootCanvas()->rectTransform();
    // A blocker over the whole canvas closes the list on a click outside it.
    GameObject* blocker = GameObject::Create("Blocker");
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->SetParent(root, false);
    brt->StretchToParent();
    auto* bimg = blocker->AddComponent<Image>();
    // Almost invisible, yet still a graphic that can receive the click.
    bimg->color = Color(0, 0, 0, 0.001f);
    auto* bbtn = blocker->AddComponent<Button>();
    bbtn->transition = Selectable::Transition::None;
    bbtn->onClick.Add([this] { Hide(); });
    blocker_ = blocker;

    GameObject* list = GameObject::Create("Dropdown List");
    auto* lrt = list->AddComponent<RectTransform>();
    lrt->SetParent(root, false);
    list->AddComponent<Image>()->color = Color(1, 1, 1, 1);
    // Under the dropdown, as wide as it.
    auto corners = self->GetWorldCorners();
    Vector3 bl = root->InverseTransformPoint(corners[0]);
    const float width = self->rect().width;
    const float height = itemHeight * static_cast<float>(options.size());
    Rect rr = root->rect();
    // The list's top left corner goes to the dropdown's bottom left. Anchored positions count from
    // the root's corner, so its rect origin is subtracted: a corner at x = -100 in a root starting
    // at -400 gives 300.
    lrt->Set({0, 0}, {0, 0}, {bl.x - rr.x, bl.y - rr.y}, {width, height}, {0, 1});
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* item = GameObject::Create("Item " + std::to_string(i) + ": " + options[i].text);
        auto* irt = item->AddComponent<RectTransform>();
        irt->SetParent(lrt, false);
        // Stretched across the list and placed by its centre: with height 40, item 0 sits at -20
        // and item 1 at -60.
        irt->Set({0, 1}, {1, 1}, {0, -itemHeight * (static_cast<float>(i) + 0.5f)}, {0, itemHeight},
                 {0.5f, 0.5f});
        auto* img = item->AddComponent<Image>();
        img->color = static_cast<int>(i) == value_ ? Color(0.85f, 0.9f, 1.0f, 1) : Color(1, 1, 1, 1);
        auto* btn = item->AddComponent<Button>();
        // Each button captures its own copy of the index, since the loop counter is gone by the
        // time of the click.
        const int index = static_cast<int>(i);
        btn->onClick.Add([this, index] {
            set_value(index);
            Hide();
        });
        GameObject* label = GameObject::Create("Item Label");
        auto* trt = label->AddComponent<RectTransform>();
        trt->SetParent(irt, false);
        // The size of -20 on stretched anchors leaves a margin of 10 on both sides.
        trt->Set({0, 0}, {1, 1}, {0, 0}, {-20, 0}, {0.5f, 0.5f});
        auto* t = label->AddComponent<Text>();
        t->text = options[i].text;
        t->fontSize = itemFontSize;
        t->color = Color(0.2f, 0.2f, 0.2f, 1);
        t->alignment = TextAnchor::MiddleLeft;
        t->raycastTarget = false;
        if (captionText && captionText->font) t->font = captionText->font;
    }
    list_ = lrt;
}

void Dropdown::Hide() {
    if (list_) Object::Destroy(list_->gameObject());
    if (blocker_) Object::Destroy(blocker_.get());
    // Clearing the references makes IsExpanded false at once, so Show can open a new list.
    list_ = nullptr;
    blocker_ = nullptr;
}

}  // namespace engine

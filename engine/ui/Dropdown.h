#pragma once
// A button that shows the chosen option and, when clicked, a list of all options under it
// (with a screen-wide blocker that closes it on a click elsewhere).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;
class Image;
class RectTransform;

class Dropdown : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Dropdown)
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
        ENGINE_FIELDS(text, image)
    };
    std::vector<OptionData> options;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    float itemHeight = 40.0f;
    int itemFontSize = 18;
    Event<int> onValueChanged;

    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        Selectable::VisitFields(self, v);
        v("options", self.options);
        v("captionText", self.captionText);
        v("captionImage", self.captionImage);
        v("itemHeight", self.itemHeight);
        v("itemFontSize", self.itemFontSize);
        v("value", self.value_);
    }

    int value() const { return value_; }
    void set_value(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();
    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list_); }
    // The option buttons while shown (for tests and tools).
    RectTransform* listRoot() const { return list_.get(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;

private:
    void Set(int v, bool notify);
    int value_ = 0;
    Ref<RectTransform> list_;
    Ref<GameObject> blocker_;
};

}  // namespace engine

#pragma once
// Children in a row (horizontal) or a column (vertical) with spacing; optionally sized by
// the group (control child size) and stretched to fill (force expand).
#include "engine/ui/LayoutGroup.h"

namespace engine {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool reverseArrangement = false;

    void CalculateLayout(LayoutProps& props) override;
    void SetLayout() override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    ENGINE_COMPONENT(HorizontalLayoutGroup)
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
    ENGINE_FIELDS(padding, childAlignment, spacing, childForceExpandWidth, childForceExpandHeight,
                  childControlWidth, childControlHeight, reverseArrangement)
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    ENGINE_COMPONENT(VerticalLayoutGroup)
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
    ENGINE_FIELDS(padding, childAlignment, spacing, childForceExpandWidth, childForceExpandHeight,
                  childControlWidth, childControlHeight, reverseArrangement)
};

}  // namespace engine

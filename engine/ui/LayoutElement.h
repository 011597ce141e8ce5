#pragma once
// Overrides the sizes the layout reads from an element, or takes it out of its parent's
// layout group.
#include "engine/core/Component.h"
#include "engine/ui/ILayoutElement.h"

namespace engine {

class LayoutElement : public Component, public ILayoutElement {
    ENGINE_COMPONENT(LayoutElement)
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1, flexibleWidth = -1,
          flexibleHeight = -1;
    int priority = 1;
    ENGINE_FIELDS(ignoreLayout, minWidth, minHeight, preferredWidth, preferredHeight, flexibleWidth,
                  flexibleHeight, priority)

    void CalculateLayout(LayoutProps& p) override;
    int layoutPriority() const override { return priority; }
};

}  // namespace engine

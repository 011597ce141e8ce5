#pragma once
// Base of the layout groups: padding and child alignment; places the children of its object.
#include <vector>

#include "engine/core/Component.h"
#include "engine/text/TextGenerator.h"
#include "engine/ui/ILayoutElement.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    ENGINE_FIELDS(left, right, top, bottom)
};

class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    RectTransform* rectTransform() const;
    // Active children that take part (not ignoring layout).
    std::vector<RectTransform*> rectChildren() const;

protected:
    // Puts a child's edge at `pos` from the parent's top-left along an axis with a size
    // (axis 0: from the left, axis 1: from the top).
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
    static void SetChildPosAlongAxis(RectTransform* child, int axis, float pos);
    float AlignmentOnAxis(int axis) const;
    // Where a block of `size` starts along an axis inside the padded area.
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
};

}  // namespace engine

#pragma once
// Runs the layout of a tree: sizes are measured bottom-up (texts, images, groups, layout
// elements), then fitters and groups set sizes and positions top-down. The UI step does it
// every frame; ForceRebuildLayoutImmediate does it now for one tree.
#include "engine/ui/ILayoutElement.h"

namespace engine {

class RectTransform;

class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform* root);
    // Measured sizes of an element (every value resolved: min >= 0, preferred >= min).
    static LayoutProps GetLayout(RectTransform* rt);
    static float GetMinSize(RectTransform* rt, int axis);
    static float GetPreferredSize(RectTransform* rt, int axis);
    static float GetFlexibleSize(RectTransform* rt, int axis);
    // False for elements a group must skip (inactive, or ignoring layout).
    static bool TakesPart(RectTransform* rt);
};

}  // namespace engine

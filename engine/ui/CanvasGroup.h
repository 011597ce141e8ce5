#pragma once
// Alpha and input switches for a whole subtree. Groups nest: alphas multiply and a group that
// is not interactable (or does not block raycasts) turns that off for everything below,
// unless a group below ignores its parents.
#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public Component {
    ENGINE_COMPONENT(CanvasGroup)
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    ENGINE_FIELDS(alpha, interactable, blocksRaycasts, ignoreParentGroups)

    float get_alpha() const { return alpha; }
    void set_alpha(float a) { alpha = a; }

    // The combined state at an object (its own groups and its parents').
    struct State {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static State At(const GameObject* go);
};

}  // namespace engine

#pragma once
// Sets a screen canvas's scale factor: a constant one, or one that fits a reference
// resolution (matching width, height or a blend of the two in log space).
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"

namespace engine {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Component {
    ENGINE_COMPONENT(CanvasScaler)
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;  // ConstantPixelSize
    Vector2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f;  // 0 width, 1 height
    ENGINE_FIELDS(uiScaleMode, scaleFactor, referenceResolution, matchWidthOrHeight)

    // The factor for a screen of this size.
    float ComputeScale(Vector2 screen) const;
};

}  // namespace engine

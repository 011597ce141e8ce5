#pragma once
// Keeps its own rectangle at an aspect ratio (width / height).
#include "engine/core/Component.h"
#include "engine/ui/ILayoutElement.h"

namespace engine {

class AspectRatioFitter : public Component, public ILayoutController {
    ENGINE_COMPONENT(AspectRatioFitter)
public:
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1.0f;
    ENGINE_FIELDS(aspectMode, aspectRatio)

    void SetLayout() override;
    bool isSelfController() const override { return true; }
};

}  // namespace engine

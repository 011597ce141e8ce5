#pragma once
// Sizes its own rectangle to the content's minimum or preferred size, per axis.
#include "engine/core/Component.h"
#include "engine/ui/ILayoutElement.h"

namespace engine {

class ContentSizeFitter : public Component, public ILayoutController {
    ENGINE_COMPONENT(ContentSizeFitter)
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    ENGINE_FIELDS(horizontalFit, verticalFit)

    void SetLayout() override;
    bool isSelfController() const override { return true; }
};

}  // namespace engine

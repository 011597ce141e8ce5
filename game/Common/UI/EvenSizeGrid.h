#pragma once
// Sizes the cells of a grid layout to two equal columns of its rectangle.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/GridLayoutGroup.h"

namespace XQ::Common::UI {

class EvenSizeGrid : public engine::Component {
    ENGINE_COMPONENT(EvenSizeGrid)
public:
    engine::Ref<engine::GridLayoutGroup> TargetGrid;  // the one on this object when not set
    ENGINE_FIELDS(TargetGrid)

    // Cell width = (rectangle width - horizontal spacing) / 2, never below 0; the height stays.
    void UpdateCellSize();

    // Two ends of frame after each enabling (the layout has settled by then).
    void OnEnable() override;

private:
    engine::Coroutine UpdateLater();
};

}  // namespace XQ::Common::UI

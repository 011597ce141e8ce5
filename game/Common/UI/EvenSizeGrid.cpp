/*
 * Waits for two frame ends after being enabled, then sets the grid's cell width so that two cells
 * and one gap fill this object's width.
 */
#include "game/Common/UI/EvenSizeGrid.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

namespace XQ::Common::UI {

void EvenSizeGrid::OnEnable() {
    StartCoroutine(UpdateLater());
}

engine::Coroutine EvenSizeGrid::UpdateLater() {
    co_await engine::WaitForEndOfFrame{};
    co_await engine::WaitForEndOfFrame{};
    UpdateCellSize();
}

void EvenSizeGrid::UpdateCellSize() {
    engine::GridLayoutGroup* grid = TargetGrid ? TargetGrid.get() : GetComponent<engine::GridLayoutGroup>();
    if (!grid) {
        engine::Log::Error("Missing GridLayout component.");
        return;
    }
    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    const float width = rt ? rt->rect().width : 0.0f;
    // Width 410 with spacing 10 gives 200, as 200 + 10 + 200 = 410; a width below the spacing is
    // held at 0.
    grid->cellSize.x = std::max(0.0f, (width - grid->spacing.x) * 0.5f);
}

}  // namespace XQ::Common::UI

#pragma once
// Children in a grid of equal cells, filled row by row (or column by column), with an
// optional fixed number of columns or rows.
#include "engine/math/Vector2.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

class GridLayoutGroup : public LayoutGroup {
    ENGINE_COMPONENT(GridLayoutGroup)
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    ENGINE_FIELDS(padding, childAlignment, cellSize, spacing, startCorner, startAxis, constraint,
                  constraintCount)

    void CalculateLayout(LayoutProps& props) override;
    void SetLayout() override;
    // Columns and rows for `count` children in the current rectangle.
    void GridSize(int count, int& columns, int& rows) const;
};

}  // namespace engine

/*
 * Computes sizes and positions for a tree of UI rectangles. ForceRebuildLayoutImmediate walks it
 * from parent to child and runs the enabled controllers of each object: first those that size the
 * object itself, then the groups that place its children. Controllers ask GetLayout for wanted
 * sizes, which merges what the enabled elements on an object report; groups report sizes too, so
 * measuring recurses through nested groups. Nothing is cached here: results go straight into the
 * RectTransforms, and later steps read them back.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// ---- measuring --------------------------------------------------------------------------

bool LayoutRebuilder::TakesPart(RectTransform* rt) {
    // Inactive objects take no room in a group, and neither do those with an enabled LayoutElement
    // that sets ignoreLayout.
    if (!rt || !rt->gameObject()->activeSelf()) return false;
    for (LayoutElement* le : rt->roles().layoutElements)
        if (le->enabled() && le->ignoreLayout) return false;
    return true;
}

LayoutProps LayoutRebuilder::GetLayout(RectTransform* rt) {
    // Elements write into the same p in list order, and that order matters: the groups below raise
    // values with max, while a LayoutElement replaces them. Afterwards a preferred size is lifted
    // to the minimum, so min 100 with preferred 60 gives 100; std::clamp in the group's SetLayout
    // needs that relation.
    LayoutProps p;
    if (!rt) return p;
    for (const auto& [c, e] : rt->roles().elements)
        if (c->enabled()) e->CalculateLayout(p);
    p.minWidth = std::max(0.0f, p.minWidth);
    p.minHeight = std::max(0.0f, p.minHeight);
    p.preferredWidth = std::max(p.minWidth, p.preferredWidth);
    p.preferredHeight = std::max(p.minHeight, p.preferredHeight);
    p.flexibleWidth = std::max(0.0f, p.flexibleWidth);
    p.flexibleHeight = std::max(0.0f, p.flexibleHeight);
    return p;
}

float LayoutRebuilder::GetMinSize(RectTransform* rt, int axis) {
    LayoutProps p = GetLayout(rt);
    return axis == 0 ? p.minWidth : p.minHeight;
}
float LayoutRebuilder::GetPreferredSize(RectTransform* rt, int axis) {
    LayoutProps p = GetLayout(rt);
    return axis == 0 ? p.preferredWidth : p.preferredHeight;
}
float LayoutRebuilder::GetFlexibleSize(RectTransform* rt, int axis) {
    LayoutProps p = GetLayout(rt);
    return axis == 0 ? p.flexibleWidth : p.flexibleHeight;
}

// A negative field means no override, while 0 is a real value. With preferredWidth 120, a 300
// written by an earlier element becomes 120.
void LayoutElement::CalculateLayout(LayoutProps& p) {
    if (minWidth >= 0) p.minWidth = minWidth;
    if (minHeight >= 0) p.minHeight = minHeight;
    if (preferredWidth >= 0) p.preferredWidth = preferredWidth;
    if (preferredHeight >= 0) p.preferredHeight = preferredHeight;
    if (flexibleWidth >= 0) p.flexibleWidth = flexibleWidth;
    if (flexibleHeight >= 0) p.flexibleHeight = flexibleHeight;
}

// ---- running ----------------------------------------------------------------------------

namespace {

// Parents run before children, so a nested group divides the size its parent has just given it. An
// inactive object cuts off its whole branch.
void RunTree(RectTransform* rt) {
    GameObject* go = rt->gameObject();
    if (!go->activeSelf()) return;
    const UiRoles& roles = rt->roles();
    if (!roles.selfControllers.empty() || !roles.groupControllers.empty()) {
        // Copies: a controller's work may not change the list, but stay safe if it does.
        auto self = roles.selfControllers;
        auto groups = roles.groupControllers;
        // The object's own size is settled before its groups share that size out among the
        // children.
        for (auto& [c, lc] : self)
            if (c->enabled()) lc->SetLayout();
        for (auto& [c, lc] : groups)
            if (c->enabled()) lc->SetLayout();
    }
    for (Transform* child : rt->children())
        if (auto* r = dynamic_cast<RectTransform*>(child)) RunTree(r);
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    // Twice: sizes set by fitters below feed the groups above them on the second pass.
    RunTree(root);
    RunTree(root);
}

// ---- groups ------------------------------------------------------------------------------

RectTransform* LayoutGroup::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
    std::vector<RectTransform*> out;
    for (Transform* c : transform()->children())
        if (auto* r = dynamic_cast<RectTransform*>(c); r && LayoutRebuilder::TakesPart(r)) out.push_back(r);
    return out;
}

// Pins both anchors of one axis to the left or top edge, so the child's size no longer follows its
// parent, and leaves the other axis alone. Y grows upwards, hence the minus: pos 10, size 40 and
// pivot 0.5 give an anchored x of 30 or an anchored y of -30.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    Vector2 aMin = child->anchorMin(), aMax = child->anchorMax(), sd = child->sizeDelta(),
            ap = child->anchoredPosition();
    aMin[axis] = aMax[axis] = axis == 0 ? 0.0f : 1.0f;
    sd[axis] = size;
    const Vector2 pv = child->pivot();
    ap[axis] = axis == 0 ? pos + size * pv.x : -pos - size * (1.0f - pv.y);
    child->Set(aMin, aMax, ap, sd, pv);
}

void LayoutGroup::SetChildPosAlongAxis(RectTransform* child, int axis, float pos) {
    SetChildAlongAxis(child, axis, pos, child->rect().size()[axis]);
}

// Relies on TextAnchor numbering rows of left, centre and right from the top. Value 5 gives 5 % 3
// = 2, so 1.0 on x, and 5 / 3 = 1, so 0.5 on y.
float LayoutGroup::AlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// With size 200, padding 10 on each side and 100 required, 80 is free, so centring starts at 10 +
// 40 = 50. Content that is too large makes the surplus negative, and a centred block then sticks
// out on both sides.
float LayoutGroup::StartOffset(int axis, float required) const {
    RectTransform* rt = rectTransform();
    const float size = rt ? rt->rect().size()[axis] : 0.0f;
    const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const float surplus = size - required - pad;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

namespace {

struct ChildSizes {
    float min, pref, flex;
};

// A child whose size the group does not control counts with its present size as both minimum and
// preferred, so it cannot shrink. forceExpand guarantees a flexible share of at least 1.
ChildSizes SizesOf(RectTransform* c, int axis, bool control, bool forceExpand) {
    ChildSizes s;
    if (control) {
        LayoutProps p = LayoutRebuilder::GetLayout(c);
        s.min = axis == 0 ? p.minWidth : p.minHeight;
        s.pref = axis == 0 ? p.preferredWidth : p.preferredHeight;
        s.flex = axis == 0 ? p.flexibleWidth : p.flexibleHeight;
    } else {
        s.min = s.pref = c->rect().size()[axis];
        s.flex = 0.0f;
    }
    if (forceExpand) s.flex = std::max(s.flex, 1.0f);
    return s;
}

}  // namespace

// Reports what the group itself needs: sums plus spacing along its direction, the largest child
// across it. Preferred widths 50, 30 and 20 with spacing 5 give 110 in a row and 50 in a column,
// before padding.
void HorizontalOrVerticalLayoutGroup::CalculateLayout(LayoutProps& p) {
    auto kids = rectChildren();
    for (int axis = 0; axis < 2; ++axis) {
        const bool along = (axis == 1) == vertical_;
        const bool control = axis == 0 ? childControlWidth : childControlHeight;
        const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
        const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
        float mn = 0, pr = 0, fl = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
            ChildSizes s = SizesOf(kids[i], axis, control, expand);
            if (along) {
                mn += s.min + (i ? spacing : 0);
                pr += s.pref + (i ? spacing : 0);
                fl += s.flex;
            } else {
                mn = std::max(mn, s.min);
                pr = std::max(pr, s.pref);
                fl = std::max(fl, s.flex);
            }
        }
        mn += pad;
        pr = std::max(mn, pr + pad);
        if (axis == 0) {
            p.minWidth = std::max(p.minWidth, mn);
            p.preferredWidth = std::max(p.preferredWidth, pr);
            p.flexibleWidth = std::max(p.flexibleWidth, fl);
        } else {
            p.minHeight = std::max(p.minHeight, mn);
            p.preferredHeight = std::max(p.preferredHeight, pr);
            p.flexibleHeight = std::max(p.flexibleHeight, fl);
        }
    }
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    auto kids = rectChildren();
    if (reverseArrangement) std::reverse(kids.begin(), kids.end());
    const Vector2 size = rt->rect().size();
    for (int axis = 0; axis < 2; ++axis) {
        const bool along = (axis == 1) == vertical_;
        const bool control = axis == 0 ? childControlWidth : childControlHeight;
        const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
        const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
        const float inner = size[axis] - pad;
        if (!along) {
            for (RectTransform* c : kids) {
                ChildSizes s = SizesOf(c, axis, control, expand);
                // A controlled child with flexible size fills the inner space, and one without
                // stops at its preferred size; neither goes below its minimum. For min 20 and
                // preferred 60, inner 100 gives 100 or 60, and inner 10 gives 20.
                const float req =
                    control ? std::clamp(inner, s.min, s.flex > 0 ? std::max(s.min, inner) : s.pref) : s.pref;
                SetChildAlongAxis(c, axis, StartOffset(axis, req), req);
            }
            continue;
        }
        std::vector<ChildSizes> sizes;
        float totalMin = 0, totalPref = 0, totalFlex = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
            sizes.push_back(SizesOf(kids[i], axis, control, expand));
            const float sp = i ? spacing : 0.0f;
            totalMin += sizes.back().min + sp;
            totalPref += sizes.back().pref + sp;
            totalFlex += sizes.back().flex;
        }
        // With room to spare and no flexible child the block is aligned as a whole; otherwise the
        // surplus is split by flex. Inner 300, preferred 100 and 50, and spacing 10 leave 140;
        // with flex 1 and 3 the children get 135 and 155.
        const float surplus = inner - totalPref;
        float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
        float flexMul = 0.0f;
        if (surplus > 0) {
            if (totalFlex == 0)
                pos = StartOffset(axis, totalPref);
            else
                flexMul = surplus / totalFlex;
        }
        // When space is short, children shrink from preferred towards minimum by the same
        // fraction. Minimums 40 and 40, preferred 80 and 60, spacing 10 and inner 110 give 20 /
        // 60, so about 53.3 and 46.7. Below the total minimum the factor stops at 0 and the
        // children run past the edge.
        float lerp = 1.0f;
        if (totalPref != totalMin) lerp = std::clamp((inner - totalMin) / (totalPref - totalMin), 0.0f, 1.0f);
        for (size_t i = 0; i < kids.size(); ++i) {
            const ChildSizes& s = sizes[i];
            float childSize = s.min + (s.pref - s.min) * lerp + s.flex * flexMul;
            if (control) {
                SetChildAlongAxis(kids[i], axis, pos, childSize);
            } else {
                // Not sized by the group: it keeps its size; expansion spreads the positions.
                SetChildPosAlongAxis(kids[i], axis, pos + (childSize - s.pref) * AlignmentOnAxis(axis));
            }
            pos += childSize + spacing;
        }
    }
}

// Both results are at least 1, even with no children, since SetLayout divides by them. The known
// count fixes the other by rounding up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
void GridLayoutGroup::GridSize(int count, int& cols, int& rows) const {
    RectTransform* rt = rectTransform();
    const Vector2 size = rt ? rt->rect().size() : Vector2();
    count = std::max(count, 0);
    if (constraint == Constraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
        rows = std::max(1, (count + cols - 1) / cols);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        cols = std::max(1, (count + rows - 1) / rows);
    } else if (startAxis == Axis::Horizontal) {
        // n cells have n - 1 gaps, so one spacing is added to make the width divide evenly: 320
        // with cells of 100 and spacing 10 gives 330 / 110 = 3 columns. The 0.001 keeps rounding
        // error from losing a column that fits exactly.
        const float w = size.x - padding.horizontal() + spacing.x + 0.001f;
        cols = std::max(1, static_cast<int>(std::floor(w / std::max(1e-3f, cellSize.x + spacing.x))));
        rows = std::max(1, (count + cols - 1) / cols);
    } else {
        const float h = size.y - padding.vertical() + spacing.y + 0.001f;
        rows = std::max(1, static_cast<int>(std::floor(h / std::max(1e-3f, cellSize.y + spacing.y))));
        cols = std::max(1, (count + rows - 1) / rows);
    }
}

// Without a fixed count the minimum is one column and the preferred width a roughly square grid,
// so 7 children prefer 3 columns. The height comes from GridSize and may depend on the present
// width, so it has to be measured again after a width change.
void GridLayoutGroup::CalculateLayout(LayoutProps& p) {
    const int n = static_cast<int>(rectChildren().size());
    int minCols = 1, prefCols;
    if (constraint == Constraint::FixedColumnCount)
        minCols = prefCols = std::max(1, constraintCount);
    else if (constraint == Constraint::FixedRowCount)
        minCols = prefCols =
            std::max(1, (n + std::max(1, constraintCount) - 1) / std::max(1, constraintCount));
    else
        prefCols = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
    auto width = [&](int c) { return padding.horizontal() + c * cellSize.x + (c - 1) * spacing.x; };
    p.minWidth = std::max(p.minWidth, width(minCols));
    p.preferredWidth = std::max(p.preferredWidth, width(prefCols));
    int cols, rows;
    GridSize(n, cols, rows);
    const float h = padding.vertical() + rows * cellSize.y + (rows - 1) * spacing.y;
    p.minHeight = std::max(p.minHeight, h);
    p.preferredHeight = std::max(p.preferredHeight, h);
}

void GridLayoutGroup::SetLayout() {
    auto kids = rectChildren();
    int cols, rows;
    GridSize(static_cast<int>(kids.size()), cols, rows);
    const int usedCols = std::min(cols, std::max(1, static_cast<int>(kids.size())));
    const int usedRows = std::min(rows, std::max(1, (static_cast<int>(kids.size()) + cols - 1) / cols));
    const float reqX = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
    const float reqY = usedRows * cellSize.y + (usedRows - 1) * spacing.y;
    const float startX = StartOffset(0, reqX), startY = StartOffset(1, reqY);
    for (size_t i = 0; i < kids.size(); ++i) {
        const int idx = static_cast<int>(i);
        int x, y;
        if (startAxis == Axis::Horizontal) {
            x = idx % cols;
            y = idx / cols;
        } else {
            y = idx % rows;
            x = idx / rows;
        }
        // Starting from the right mirrors the column inside the used block: with 3 used columns, 0
        // becomes 2.
        if (startCorner == Corner::UpperRight || startCorner == Corner::LowerRight) x = usedCols - 1 - x;
        if (startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight) y = usedRows - 1 - y;
        SetChildAlongAxis(kids[i], 0, startX + x * (cellSize.x + spacing.x), cellSize.x);
        SetChildAlongAxis(kids[i], 1, startY + y * (cellSize.y + spacing.y), cellSize.y);
    }
}

// ---- fitters -----------------------------------------------------------------------------

void ContentSizeFitter::SetLayout() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    // Measures the object itself, so a layout group on the same object contributes its children
    // and padding.
    LayoutProps p = LayoutRebuilder::GetLayout(rt);
    if (horizontalFit != FitMode::Unconstrained)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                      horizontalFit == FitMode::MinSize ? p.minWidth : p.preferredWidth);
    if (verticalFit != FitMode::Unconstrained) {
        // Heights of wrapped text depend on the width just set.
        if (horizontalFit != FitMode::Unconstrained) p = LayoutRebuilder::GetLayout(rt);
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                      verticalFit == FitMode::MinSize ? p.minHeight : p.preferredHeight);
    }
}

void AspectRatioFitter::SetLayout() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    // Written as a negated comparison so that NaN is rejected along with zero and negative ratios.
    if (!rt || aspectMode == AspectMode::None || !(aspectRatio > 0.0f)) return;
    const Vector2 size = rt->rect().size();
    switch (aspectMode) {
        case AspectMode::WidthControlsHeight:
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.x / aspectRatio);
            break;
        case AspectMode::HeightControlsWidth:
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.y * aspectRatio);
            break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            const Vector2 ps = rt->parentRect().size();
            if (ps.x <= 0 || ps.y <= 0) return;
            // Fitting uses the parent side that limits first, enveloping the other one. A 400 by
            // 200 parent with ratio 1.5 is wider than needed, so fitting gives 300 by 200 and
            // enveloping 400 by about 267.
            const bool wider = ps.x / ps.y > aspectRatio;
            const bool byHeight = aspectMode == AspectMode::FitInParent ? wider : !wider;
            Vector2 want = byHeight ? Vector2(ps.y * aspectRatio, ps.y) : Vector2(ps.x, ps.x / aspectRatio);
            // The anchors span the parent, so the size is given as a difference: 300 by 200 inside
            // 400 by 200 becomes -100 and 0.
            rt->Set({0, 0}, {1, 1}, {0, 0}, want - ps, rt->pivot());
            break;
        }
        default:
            break;
    }
}

}  // namespace engine

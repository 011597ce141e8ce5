/*
 * Checks rectangle maths and layout by comparing computed corners and sizes with numbers worked
 * out by hand. Rectangles are built from anchors, position, size and pivot under an 800 x 600
 * canvas, and world corners are read back in pixels from the bottom left. Components are set
 * through plain fields, so a test changes fields first, then runs UiSystem::UpdateLayout or
 * LayoutRebuilder::ForceRebuildLayoutImmediate, and then looks at the result. Tests reuse their
 * rectangles, so a later check builds on the settings made before it.
 */
#include "UiTestUtil.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {
// Compares corner 0 (bottom left) and corner 2 (top right), which is enough to fix a rectangle
// that is not rotated. The tolerance absorbs float rounding, and the name tells which table row
// failed.
void ExpectCorners(RectTransform* rt, Vector2 bl, Vector2 tr) {
    auto c = rt->GetWorldCorners();
    EXPECT_NEAR(c[0].x, bl.x, 1e-3f) << rt->name();
    EXPECT_NEAR(c[0].y, bl.y, 1e-3f) << rt->name();
    EXPECT_NEAR(c[2].x, tr.x, 1e-3f) << rt->name();
    EXPECT_NEAR(c[2].y, tr.y, 1e-3f) << rt->name();
}
}  // namespace

TEST_F(UiTest, AnchorsPivotsAndOffsetsGiveTheRectangle) {
    Canvas* canvas = MakeCanvas();
    Transform* root = canvas->transform();
    // The screen canvas covers the screen: 800 x 600, origin bottom-left.
    ExpectCorners(canvas->rectTransform(), {0, 0}, {800, 600});
    // aMin and aMax are fractions of the parent, size is added to the span between the anchors,
    // and pos places the pivot relative to them. bl and tr are the expected corners.
    struct Case {
        const char* name;
        Vector2 aMin, aMax, pos, size, pivot;
        Vector2 bl, tr;
    };
    // For the stretched row the anchors span 800 x 600, so a size of {-20, -30} leaves 780 x 570.
    // The centred pivot lands at (400, 295), which gives x 10 to 790 and y 10 to 580. In the band
    // row the height is 60 and the pivot is on the lower edge at 300 + 100 = 400, hence y 400 to
    // 460.
    const Case cases[] = {
        {"bottom-left", {0, 0}, {0, 0}, {10, 20}, {100, 50}, {0, 0}, {10, 20}, {110, 70}},
        {"centre, pivot top-right",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {1, 1},
         {300, 250},
         {400, 300}},
        {"top-right corner", {1, 1}, {1, 1}, {-5, -5}, {40, 40}, {1, 1}, {755, 555}, {795, 595}},
        {"stretched with insets", {0, 0}, {1, 1}, {0, -5}, {-20, -30}, {0.5f, 0.5f}, {10, 10}, {790, 580}},
        {"horizontal band", {0, 0.5f}, {1, 0.5f}, {0, 100}, {0, 60}, {0.5f, 0}, {0, 400}, {800, 460}},
    };
    for (const Case& c : cases) {
        RectTransform* rt = MakeRect(c.name, root, c.aMin, c.aMax, c.pos, c.size, c.pivot);
        ExpectCorners(rt, c.bl, c.tr);
    }
    // Offsets: the edges relative to the anchor corners.
    RectTransform* s = MakeRect("s", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    s->set_offsetMin({10, 20});
    // Negative values move the top right edge inwards: 800 - 30 = 770 and 600 - 40 = 560. The
    // bottom left edge set just before must stay where it is.
    s->set_offsetMax({-30, -40});
    ExpectCorners(s, {10, 20}, {770, 560});
    EXPECT_EQ(s->rect().size(), Vector2(760, 540));
    // Children follow a parent's change of size.
    RectTransform* parent = MakeRect("parent", root, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {0, 0});
    // Anchor and pivot are both the top right corner, so the child hangs from the parent's corner:
    // (200, 200) at first, (300, 100) after the resize.
    RectTransform* child = MakeRect("child", parent, {1, 1}, {1, 1}, {0, 0}, {10, 10}, {1, 1});
    ExpectCorners(child, {190, 190}, {200, 200});
    parent->set_sizeDelta({300, 100});
    ExpectCorners(child, {290, 90}, {300, 100});
    // Moving the transform moves the anchored position.
    child->set_localPosition(child->localPosition() + Vector3(-50, 0, 0));
    // Anchors and parent are unchanged, so the whole shift of the local position shows up here: 0
    // - 50 = -50.
    EXPECT_EQ(child->anchoredPosition(), Vector2(-50, 0));
}

TEST_F(UiTest, ScreenPointsConvertAndHitTest) {
    Canvas* canvas = MakeCanvas();
    RectTransform* r = MakeRect("r", canvas->transform(), {0, 0}, {0, 0}, {100, 100}, {200, 100}, {0, 0});
    Vector2 local;
    // Local points count from the pivot, here the bottom left corner at (100, 100), so 150 - 100 =
    // 50 and 120 - 100 = 20.
    ASSERT_TRUE(r->ScreenPointToLocalPoint({150, 120}, local));
    EXPECT_EQ(local, Vector2(50, 20));
    EXPECT_EQ(r->LocalPointToScreenPoint({200, 100}), Vector2(300, 200));
    EXPECT_TRUE(r->ContainsScreenPoint({100, 100}));
    EXPECT_TRUE(r->ContainsScreenPoint({299, 199}));
    EXPECT_FALSE(r->ContainsScreenPoint({301, 150}));
    // Rotated and scaled rectangles too.
    r->set_localScale({2, 2, 1});
    // Scaling by 2 about the pivot stretches the rectangle to x 100 to 500 and y 100 to 300.
    EXPECT_TRUE(r->ContainsScreenPoint({450, 250}));
    r->set_localScale({1, 1, 1});
    r->set_localEulerAngles({0, 0, 90});
    // A quarter turn about the pivot at (100, 100) points the width upwards and the height to the
    // left, covering x 0 to 100 and y 100 to 300. The point {150, 120}, inside before, now falls
    // outside.
    EXPECT_TRUE(r->ContainsScreenPoint({50, 150}));
    EXPECT_FALSE(r->ContainsScreenPoint({150, 120}));
}

TEST_F(UiTest, CanvasScalerFitsAReferenceResolution) {
    Canvas* canvas = MakeCanvas();
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {400, 300};
    UiSystem::UpdateLayout();
    // Both axes agree, 800 / 400 = 600 / 300 = 2, so the match setting makes no difference yet.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(400, 300));
    RectTransform* r = MakeRect("r", canvas->transform(), {0, 0}, {0, 0}, {10, 10}, {50, 50}, {0, 0});
    // Sizes under the canvas are in reference units and corners in pixels: 10 * 2 = 20 and (10 +
    // 50) * 2 = 120.
    ExpectCorners(r, {20, 20}, {120, 120});
    // Matching height on a wide screen: 1600 x 600 against 400 x 300 gives 2 (height), not 4.
    Screen::SetSize(1600, 600);
    scaler->matchWidthOrHeight = 1.0f;
    UiSystem::UpdateLayout();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    scaler->matchWidthOrHeight = 0.5f;  // log-space blend of 4 and 2
    UiSystem::UpdateLayout();
    // The exponents are averaged: 4 is 2^2 and 2 is 2^1, so the result is 2^1.5 = 2.8284, where a
    // plain average would give 3.
    EXPECT_NEAR(canvas->scaleFactor(), 2.8284f, 1e-3f);
}

TEST_F(UiTest, LayoutGroupsAndFitters) {
    Canvas* canvas = MakeCanvas();
    Transform* root = canvas->transform();
    // Horizontal row controlling widths: two fixed 100 wide children and one flexible.
    RectTransform* row = MakeRect("row", root, {0, 0}, {0, 0}, {0, 0}, {500, 50}, {0, 0});
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->padding = {10, 10, 5, 5};
    h->spacing = 10;
    // With forced expansion off, the width beyond the preferred sizes goes to the child with a
    // flexible width. Otherwise a and b would not keep their 100.
    h->childForceExpandWidth = false;
    RectTransform* a = Box("a", row, {}, {10, 10});
    RectTransform* b = Box("b", row, {}, {10, 10});
    RectTransform* c = Box("c", row, {}, {10, 10});
    a->gameObject()->AddComponent<LayoutElement>()->preferredWidth = 100;
    b->gameObject()->AddComponent<LayoutElement>()->preferredWidth = 100;
    auto* ce = c->gameObject()->AddComponent<LayoutElement>();
    ce->preferredWidth = 50;
    ce->flexibleWidth = 1;
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    // Inner width 480 - 20 spacing = 460: 100, 100 and the rest (260) for the flexible one.
    ExpectCorners(a, {10, 5}, {110, 45});
    ExpectCorners(b, {120, 5}, {220, 45});
    ExpectCorners(c, {230, 5}, {490, 45});
    // Ignored elements stay out of it.
    c->GetComponent<LayoutElement>()->ignoreLayout = true;
    // With c left out nothing is flexible, so there is slack for the alignment to use. a, the gap
    // and b take 210 and end at the inner right edge, 490, which puts b at 390.
    h->childAlignment = TextAnchor::MiddleRight;
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    ExpectCorners(b, {390, 5}, {490, 45});

    // Vertical column not controlling heights, aligned to the centre.
    RectTransform* col = MakeRect("col", root, {0, 0}, {0, 0}, {0, 0}, {100, 300}, {0, 0});
    auto* v = col->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->childControlHeight = false;
    v->childForceExpandHeight = false;
    v->spacing = 20;
    v->childAlignment = TextAnchor::MiddleCenter;
    RectTransform* r1 = Box("r1", col, {}, {10, 40});
    RectTransform* r2 = Box("r2", col, {}, {10, 60});
    LayoutRebuilder::ForceRebuildLayoutImmediate(col);
    // Block of 120 centred in 300: from 90 down from the top.
    ExpectCorners(r1, {0, 170}, {100, 210});
    ExpectCorners(r2, {0, 90}, {100, 150});

    // Grid with a fixed column count, filled row by row from the top-left.
    RectTransform* grid = MakeRect("grid", root, {0, 0}, {0, 0}, {0, 0}, {300, 300}, {0, 0});
    auto* g = grid->gameObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = {50, 40};
    g->spacing = {10, 5};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    std::vector<RectTransform*> cells;
    // The 1 x 1 boxes take the cell size. Cell 2 wraps to the second row, whose top is at 300 - 40
    // - 5 = 255.
    for (int i = 0; i < 3; ++i) cells.push_back(Box("cell", grid, {}, {1, 1}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    ExpectCorners(cells[0], {0, 260}, {50, 300});
    ExpectCorners(cells[1], {60, 260}, {110, 300});
    ExpectCorners(cells[2], {0, 215}, {50, 255});

    // A content-size fitter over a vertical group: the panel grows with its rows.
    RectTransform* panel = MakeRect("panel", root, {0, 1}, {0, 1}, {0, 0}, {120, 10}, {0, 1});
    auto* pv = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
    pv->padding = {0, 0, 4, 6};
    pv->spacing = 2;
    panel->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 4; ++i)
        Box("row", panel, {}, {10, 10})->gameObject()->AddComponent<LayoutElement>()->preferredHeight = 30;
    LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
    // Padding, four rows and the three gaps between them: 4 + 120 + 6 + 6 = 136, replacing the
    // initial 10.
    EXPECT_FLOAT_EQ(panel->rect().height, 4 + 4 * 30 + 3 * 2 + 6);

    // A text's preferred size drives a fitter on both axes.
    RectTransform* label = MakeRect("label", root, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0});
    auto* t = label->gameObject()->AddComponent<Text>();
    t->text = "Hello world";
    t->fontSize = 20;
    auto* f = label->gameObject()->AddComponent<ContentSizeFitter>();
    f->horizontalFit = f->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    LayoutRebuilder::ForceRebuildLayoutImmediate(label);
    EXPECT_NEAR(label->rect().width, t->activeFont()->MeasureWidth("Hello world", 20), 0.5f);
    // The exact height depends on the font, so this sets a lower bound above the initial 10.
    EXPECT_GT(label->rect().height, 15);

    // Aspect fitter: width controls height.
    RectTransform* pic = MakeRect("pic", root, {0, 0}, {0, 0}, {0, 0}, {160, 10}, {0, 0});
    auto* af = pic->gameObject()->AddComponent<AspectRatioFitter>();
    af->aspectMode = AspectRatioFitter::AspectMode::WidthControlsHeight;
    af->aspectRatio = 16.0f / 9.0f;
    LayoutRebuilder::ForceRebuildLayoutImmediate(pic);
    // 160 / (16 / 9) = 90.
    EXPECT_FLOAT_EQ(pic->rect().height, 90);
    af->aspectMode = AspectRatioFitter::AspectMode::FitInParent;
    af->aspectRatio = 1.0f;
    LayoutRebuilder::ForceRebuildLayoutImmediate(pic);
    // The parent is the 800 x 600 canvas, and the largest square that fits in it has a side of
    // 600. The earlier width of 160 no longer matters.
    EXPECT_EQ(pic->rect().size(), Vector2(600, 600));
}

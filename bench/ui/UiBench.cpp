// Layout and draw-list build of a screen of N widgets (headless): a scroll list of rows,
// each a horizontal group with an icon, a label and a button.
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// Hands back the RectTransform so the caller can parent the next level to it and reach its game
// object to add components.
RectTransform* Node(const char* name, Transform* parent) {
    auto* go = GameObject::Create(name);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetParent(parent, false);
    return rt;
}

// A row counts as three widgets (icon, label, button), so integer division sets the row count: 300
// gives 100 rows, and so does 301. The canvas, the list and the row groups are not in that count.
void BuildScreen(int widgets) {
    auto* cgo = GameObject::Create("Canvas");
    cgo->AddComponent<RectTransform>();
    auto* canvas = cgo->AddComponent<Canvas>();
    cgo->AddComponent<GraphicRaycaster>();
    RectTransform* list = Node("List", canvas->transform());
    list->StretchToParent();
    auto* v = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->spacing = 2;
    v->childForceExpandHeight = false;
    const int rows = widgets / 3;
    for (int r = 0; r < rows; ++r) {
        RectTransform* row = Node("Row", list);
        row->gameObject()->AddComponent<HorizontalLayoutGroup>()->spacing = 4;
        RectTransform* icon = Node("Icon", row);
        icon->gameObject()->AddComponent<Image>()->color = Color(0.2f, 0.6f, 1.0f);
        RectTransform* label = Node("Label", row);
        auto* t = label->gameObject()->AddComponent<Text>();
        t->text = "Row " + std::to_string(r);
        t->fontSize = 14;
        RectTransform* btn = Node("Button", row);
        btn->gameObject()->AddComponent<Image>();
        btn->gameObject()->AddComponent<Button>();
    }
}

// The screen is built and run for one frame before timing starts, so the loop measures repeated
// frames of an existing screen rather than its creation.
void BM_UiLayout(benchmark::State& state) {
    PlayerLoop::ResetAll();
    Screen::SetSize(1280, 3000);
    BuildScreen(static_cast<int>(state.range(0)));
    UiSystem::Frame();  // glyphs rasterised once, as after the first frame of a screen
    for (auto _ : state) {
        UiSystem::Frame();
        // Reading the size into DoNotOptimize keeps the compiler from dropping the result as
        // unused.
        benchmark::DoNotOptimize(UiSystem::drawList().size());
    }
    // Taken from the last frame's draw list, so it must be read before ResetAll.
    state.counters["quads"] = static_cast<double>(UiSystem::drawList().size());
    PlayerLoop::ResetAll();
}

}  // namespace

// 300 widgets make 100 rows.
BENCHMARK(BM_UiLayout)->Arg(300)->Unit(benchmark::kMicrosecond);

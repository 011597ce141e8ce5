// Toggle rows, the two-column grid, the item stepper and the random picture.
#include <set>

#include "ScreensTest.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/Common/UI/ButtonToggleGroup.h"
#include "game/Common/UI/EvenSizeGrid.h"
#include "game/Common/UI/RandomImageLoader.h"
#include "game/Common/UI/UIItemSelector.h"

using namespace XQ::Common::UI;

namespace {

// Builds each widget from bare game objects, drives it through its public calls and checks the
// resulting state, the reported values and the log. The toggle tests share a helper that makes a
// row of tabs and records each reported index in the fixture. Several widgets do work when
// activated or in their first frames, so the tests fill in fields first and then step the loop.
// The other tests make their own objects and need no shared state but the captured log.
class WidgetsTest : public ScreensTest {
protected:
    // Makes the row inactive, fills in members, colours and listener, and only then activates it,
    // so the set-up finds everything in place. A tab's index is its place in Toggles, which here
    // is the order of creation.
    ButtonToggleGroup* MakeGroup(int members) {
        engine::GameObject* g = engine::GameObject::Create("Tabs");
        g->SetActive(false);
        auto* group = g->AddComponent<ButtonToggleGroup>();
        for (int i = 0; i < members; ++i) {
            engine::GameObject* m = engine::GameObject::Create("Tab" + std::to_string(i));
            m->transform()->SetParent(g->transform(), false);
            m->AddComponent<engine::RectTransform>();
            m->AddComponent<engine::Image>();
            m->AddComponent<engine::Button>();
            group->Toggles.push_back(m->AddComponent<ButtonToggle>());
        }
        group->ActiveColor = engine::Color(1, 0, 0, 1);
        group->NormalColor = engine::Color(0, 0, 1, 1);
        group->OnValueChanged.AddListener([this](int i) { changes.push_back(i); });
        g->SetActive(true);
        return group;
    }
    // Holds every index the group reports, in order and with repeats, including any from its
    // set-up.
    std::vector<int> changes;
};

TEST_F(WidgetsTest, ToggleGroupSelectsByClickAfterItsSetUpAndRefreshesTheLooks) {
    ButtonToggleGroup* group = MakeGroup(3);
    auto button = [&](int i) { return group->Toggles[i]->GetComponent<engine::Button>(); };
    Frames(1);
    // One frame is too early: the group takes a few frames to set itself up, and a press before
    // that leaves the index at -1, which stands for no selection.
    button(1)->Press();
    EXPECT_EQ(group->ActiveIndex, -1) << "not set up yet";
    Frames(2);
    ASSERT_TRUE(group->isSetUp());
    // Drops whatever was reported so far, so that the list below holds only what the calls after
    // set-up caused.
    changes.clear();
    button(1)->Press();
    EXPECT_EQ(group->ActiveIndex, 1);
    EXPECT_EQ(group->Toggles[1]->GetComponent<engine::Image>()->color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(group->Toggles[0]->GetComponent<engine::Image>()->color, engine::Color(0, 0, 1, 1));
    group->UpdateSelected(1);  // the current index: nothing
    group->UpdateSelected(9);  // outside: refresh, same index
    // The press reports 1, the call with 1 reports nothing, and the call with 9 keeps the index
    // but reports 1 once more. That makes two entries from three calls.
    EXPECT_EQ(changes, (std::vector<int>{1, 1}));

    auto* stranger = engine::GameObject::Create("Stranger")->AddComponent<ButtonToggle>();
    group->UpdateSelected(stranger);
    EXPECT_EQ(logs.CountContaining("Stranger does not belong to this ToggleGroup!"), 1);
    // A toggle from elsewhere is logged and otherwise ignored; the selection stays.
    EXPECT_EQ(group->ActiveIndex, 1);
}

TEST_F(WidgetsTest, DefaultSelectionOutOfBoundsFallsBackToTheFirst) {
    ButtonToggleGroup* group = MakeGroup(3);
    group->SelectDefault = true;
    // Valid indices are 0 to 2. The value is set after activation but before the first frame,
    // which is early enough, as the group reads it during its set-up.
    group->DefaultSelected = 7;
    Frames(3);
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "DefaultSelected is out of bounds."), 1);
    EXPECT_EQ(group->ActiveIndex, 0);
    // The corrected index is also written back to the field, so the bad 7 does not remain there.
    EXPECT_EQ(group->DefaultSelected, 0);
}

TEST_F(WidgetsTest, EvenGridSplitsTheWidthIntoTwoColumns) {
    engine::GameObject* go = engine::GameObject::Create("Grid");
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->set_sizeDelta({500, 300});
    auto* grid = go->AddComponent<engine::GridLayoutGroup>();
    grid->spacing = {20, 5};
    auto* even = go->AddComponent<EvenSizeGrid>();
    even->UpdateCellSize();
    // Two columns have one gap between them: (500 - 20) / 2 = 240.
    EXPECT_FLOAT_EQ(grid->cellSize.x, 240.0f);
    EXPECT_FLOAT_EQ(grid->cellSize.y, 100.0f);
}

// With CanBeNull the selector has one extra stop, -1, between the last item and the first; without
// it the ends join directly. Each row walks one full circle in one direction, back to where it
// started.
TEST_F(WidgetsTest, ItemSelectorWrapsThroughNone) {
    struct Case {
        bool canBeNull;
        bool next;
        int start;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {true, true, -1, {0, 1, 2, -1}},
        {true, false, 0, {-1, 2, 1, 0}},
        {false, true, 0, {1, 2, 0}},
        {false, false, 0, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        auto* sel = engine::GameObject::Create("Selector")->AddComponent<UIItemSelector>();
        sel->ItemsCount = 3;
        sel->CanBeNull = c.canBeNull;
        // The start is set before the listener is added, so it does not appear among the recorded
        // values.
        sel->set_SelectedItem(c.start);
        std::vector<int> got;
        sel->OnValueChange.AddListener([&](int v) { got.push_back(v); });
        // Takes one step for each expected value; a step that reported nothing, or twice, would
        // make the lists differ.
        for (size_t i = 0; i < c.expected.size(); ++i) c.next ? sel->NextItem() : sel->PreviousItem();
        EXPECT_EQ(got, c.expected) << "canBeNull " << c.canBeNull << " next " << c.next;
    }
}

// Each activation draws one picture, so switching the object on and off stands for showing the
// screen repeatedly.
TEST_F(WidgetsTest, RandomPictureRepeatsOnlyAfterAllWereShown) {
    engine::GameObject* go = engine::GameObject::Create("Picture");
    go->SetActive(false);
    go->AddComponent<engine::RectTransform>();
    auto* img = go->AddComponent<engine::Image>();
    auto* loader = go->AddComponent<RandomImageLoader>();
    loader->ImagesPaths = {"Flags-Shiny-64/AE", "Flags-Shiny-64/BH", "Flags-Shiny-64/CA"};
    std::set<int> shown;
    for (int i = 0; i < 3; ++i) {
        go->SetActive(true);
        go->SetActive(false);
        // The count grows by one per round, which with three paths means that no picture has come
        // up twice.
        ASSERT_EQ(loader->usedImages.size(), static_cast<size_t>(i + 1));
        EXPECT_NE(img->sprite, nullptr);
    }
    go->SetActive(true);
    // On the fourth activation no unused index is left. The set is emptied and the new draw goes
    // in, so the size is 1 and not 0 or 4.
    EXPECT_EQ(loader->usedImages.size(), 1u) << "all shown: the set starts again";

    auto* empty = engine::GameObject::Create("Empty")->AddComponent<RandomImageLoader>();
    empty->SetRandom();  // no paths: nothing, and no endless draw
    EXPECT_TRUE(empty->usedImages.empty());
}

}  // namespace

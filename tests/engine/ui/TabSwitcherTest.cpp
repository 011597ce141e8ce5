/*
 * Checks that a tab switcher shows the page and mark of the current tab, reports changes, and can
 * be destroyed before its buttons. MakeTabs builds the switcher on an inactive holder and wakes it
 * when its fields are complete; the tests then press buttons or call Select and read the active
 * flags through Shown.
 */
#include "UiTestUtil.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TabSwitcher.h"

using namespace engine;

namespace {
struct Tabs {
    TabSwitcher* switcher = nullptr;
    std::vector<Button*> buttons;
    std::vector<GameObject*> pages, marks;
    // Stays empty until a test attaches its own listener to onTabChanged.
    std::vector<int> changes;
};

Tabs MakeTabs(int count, int startTab, bool withMarks = true) {
    Tabs t;
    Canvas* canvas = UiTest::MakeCanvas();
    auto* holder = GameObject::Create("Tabs");
    holder->SetActive(false);  // fields first, as a scene file sets them before the object wakes
    t.switcher = holder->AddComponent<TabSwitcher>();
    for (int i = 0; i < count; ++i) {
        RectTransform* tab = UiTest::Box("tab", canvas->transform(), {i * 100.0f, 0}, {90, 40});
        tab->gameObject()->AddComponent<Image>();
        t.buttons.push_back(tab->gameObject()->AddComponent<Button>());
        t.pages.push_back(GameObject::Create("page"));
        t.switcher->tabs.push_back(t.buttons.back());
        t.switcher->pages.push_back(t.pages.back());
        if (withMarks) {
            t.marks.push_back(GameObject::Create("mark"));
            t.switcher->marks.push_back(t.marks.back());
        }
    }
    t.switcher->startTab = startTab;
    // Waking the holder puts the start tab into effect, before a caller can attach a listener, so
    // that first choice is not seen in changes.
    holder->SetActive(true);
    return t;
}

std::vector<bool> Shown(const std::vector<GameObject*>& list) {
    std::vector<bool> out;
    for (auto* go : list) out.push_back(go->activeSelf());
    return out;
}
}  // namespace

TEST_F(UiTest, TabsShowTheirPageAndMarkAndReportChanges) {
    Tabs t = MakeTabs(3, 1);
    t.switcher->onTabChanged.Add([&](int i) { t.changes.push_back(i); });
    EXPECT_EQ(t.switcher->currentTab(), 1);
    EXPECT_EQ(Shown(t.pages), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Shown(t.marks), (std::vector<bool>{false, true, false}));

    t.buttons[2]->Press();
    EXPECT_EQ(Shown(t.pages), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Shown(t.marks), (std::vector<bool>{false, false, true}));
    t.buttons[2]->Press();  // the shown tab again: no change reported
    t.switcher->Select(3);  // outside the tabs: ignored
    t.switcher->Select(-1);
    t.switcher->Select(0, false);
    // The press on tab 2 is the one reported change; Select(0, false) switches the tab without a
    // report.
    EXPECT_EQ(t.changes, std::vector<int>{2});
    EXPECT_EQ(t.switcher->currentTab(), 0);
}

TEST_F(UiTest, TabsStartOnTheFirstForAStartOutsideAndOutliveTheirButtons) {
    // With two tabs the valid starts are 0 and 1, so these lie just outside at either end. The
    // switcher also has to work with no marks.
    for (int start : {-1, 2}) {
        Tabs t = MakeTabs(2, start, false);
        EXPECT_EQ(t.switcher->currentTab(), 0);
        EXPECT_EQ(Shown(t.pages), (std::vector<bool>{true, false}));
    }
    Tabs t = MakeTabs(2, 0);
    // One button goes before the switcher and one stays after it, so teardown meets both a
    // destroyed and a living button. Stepping the loop lets each destruction take effect.
    Object::Destroy(t.buttons[1]->gameObject());
    PlayerLoop::Step(1);
    Object::Destroy(t.switcher->gameObject());  // leaves the remaining button without its handler
    PlayerLoop::Step(1);
    // The press must not reach the destroyed switcher; page 0 stays shown from the start.
    t.buttons[0]->Press();
    EXPECT_TRUE(t.pages[0]->activeSelf());
}

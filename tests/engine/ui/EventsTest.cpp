/*
 * Drives the UI event system with injected clicks, presses, moves and fed mouse input, then checks
 * click counters and logged events to see which object was reached. Points are pixels on an 800 x
 * 600 screen and boxes are placed around its centre, so {400, 300} is the middle of a box at {0,
 * 0}. Counters and canvases live through a whole test, so expectations are running totals and
 * later clicks depend on the state earlier steps left behind. The last test reads its button from
 * JSON and follows the wiring through copying to the click.
 */
#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"

using namespace engine;

namespace {

// Gives the box an Image for raycasts to hit and a Button whose listener counts clicks. The
// listener keeps the raw pointer, so the counter must stay alive for as long as the button can be
// clicked.
Button* MakeButton(Transform* parent, const char* name, Vector2 pos, Vector2 size, int* clicks) {
    auto* rt = UiTest::Box(name, parent, pos, size);
    rt->gameObject()->AddComponent<Image>();
    auto* b = rt->gameObject()->AddComponent<Button>();
    b->onClick.Add([clicks] { ++*clicks; });
    return b;
}

}  // namespace

TEST_F(UiTest, ClickReachesTheTopmostButtonOnly) {
    Canvas* canvas = MakeCanvas();
    int under = 0, over = 0;
    MakeButton(canvas->transform(), "under", {0, 0}, {200, 100}, &under);
    // Shifted by 50, this one spans x 350 to 550 while the lower one spans 300 to 500: x = 420
    // lies in both, x = 320 in the lower one alone.
    Button* top =
        MakeButton(canvas->transform(), "over", {50, 0}, {200, 100}, &over);  // later sibling: on top
    EventSystem::InjectClick(-1, {420, 300});                                 // both cover this point
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    EventSystem::InjectClick(-1, {320, 300});  // only the lower one
    EXPECT_EQ(under, 1);
    // Press on one, release off it: no click.
    EventSystem::InjectPointerDown(-1, {420, 300});
    // {10, 10} lies outside both buttons, so the release does not match the press and the total
    // stays at 1.
    EventSystem::InjectPointerUp(-1, {10, 10});
    EXPECT_EQ(over, 1);
    // A higher canvas wins whatever the hierarchy says.
    Canvas* popup = MakeCanvas(5);
    int popupClicks = 0;
    // Covers the whole screen, so it has to be switched off below before clicks can reach the
    // first canvas again.
    MakeButton(popup->transform(), "popup", {0, 0}, {800, 600}, &popupClicks);
    EventSystem::InjectClick(-1, {420, 300});
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(over, 1);
    popup->gameObject()->SetActive(false);
    // Non-interactable buttons take the hit but do nothing.
    top->set_interactable(false);
    EventSystem::InjectClick(-1, {420, 300});
    EXPECT_EQ(over, 1);
    // Shows that the disabled button still stopped the click: the total is the 1 from the click at
    // x = 320.
    EXPECT_EQ(under, 1);
}

TEST_F(UiTest, CanvasGroupsBlockOrPassTheClick) {
    Canvas* canvas = MakeCanvas();
    int under = 0, over = 0;
    MakeButton(canvas->transform(), "under", {0, 0}, {200, 100}, &under);
    RectTransform* panel = Box("panel", canvas->transform(), {0, 0}, {400, 300});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    // Same place and size as the lower button, so the group settings alone decide which of the two
    // a click at the centre reaches.
    MakeButton(panel, "over", {0, 0}, {200, 100}, &over);
    // Not interactable: the click is swallowed (the group still blocks raycasts).
    group->interactable = false;
    EventSystem::InjectClick(-1, {400, 300});
    EXPECT_EQ(over, 0);
    EXPECT_EQ(under, 0);
    // Not blocking raycasts: the click goes through to what lies below.
    group->blocksRaycasts = false;
    EventSystem::InjectClick(-1, {400, 300});
    EXPECT_EQ(over, 0);
    EXPECT_EQ(under, 1);
    // Nested: an inner group cannot turn back on what an outer group turned off...
    group->blocksRaycasts = true;
    // The inner group starts with default settings while the outer one is still not interactable
    // from the first step, and that keeps over at 0.
    auto* inner = panel->GetChild(0)->gameObject()->AddComponent<CanvasGroup>();
    EventSystem::InjectClick(-1, {400, 300});
    EXPECT_EQ(over, 0);
    // ...unless it ignores its parents. Alphas multiply the same way.
    inner->ignoreParentGroups = true;
    EventSystem::InjectClick(-1, {400, 300});
    EXPECT_EQ(over, 1);
    group->alpha = 0.5f;
    inner->alpha = 0.5f;
    // The outer group must count again for the product 0.5 * 0.5 = 0.25; with parents ignored, the
    // inner 0.5 would stand alone.
    inner->ignoreParentGroups = false;
    EXPECT_FLOAT_EQ(CanvasGroup::At(panel->GetChild(0)->gameObject()).alpha, 0.25f);
}

TEST_F(UiTest, PointerEventsPerPointerWithDragsAndEventTrigger) {
    Canvas* canvas = MakeCanvas();
    RectTransform* pad = Box("pad", canvas->transform(), {0, 0}, {400, 400});
    pad->gameObject()->AddComponent<Image>();
    auto* trigger = pad->gameObject()->AddComponent<EventTrigger>();
    std::vector<std::string> log;
    auto add = [&](EventTriggerType k, const char* name) {
        // name is captured by value because it is a parameter of add and is gone once add returns.
        // log is shared by reference, so the order across event kinds and fingers is kept in one
        // list.
        trigger->AddListener(k, [&log, name](PointerEventData& e) {
            log.push_back(std::string(name) + std::to_string(e.pointerId));
        });
    };
    add(EventTriggerType::PointerEnter, "enter");
    add(EventTriggerType::PointerExit, "exit");
    add(EventTriggerType::PointerDown, "down");
    add(EventTriggerType::PointerUp, "up");
    add(EventTriggerType::PointerClick, "click");
    add(EventTriggerType::BeginDrag, "begin");
    add(EventTriggerType::Drag, "drag");
    add(EventTriggerType::EndDrag, "end");
    // Finger 0 drags; finger 1 taps at the same time.
    EventSystem::InjectPointerDown(0, {400, 300});
    EventSystem::InjectPointerDown(1, {450, 350});
    EventSystem::InjectPointerMove(0, {403, 300});  // under the drag threshold
    EventSystem::InjectPointerUp(1, {450, 350});
    // 30 pixels from the press passes the threshold, so this one move gives both begin0 and drag0;
    // the next gives another drag0.
    EventSystem::InjectPointerMove(0, {430, 300});
    EventSystem::InjectPointerMove(0, {460, 300});
    EventSystem::InjectPointerUp(0, {460, 300});
    // Finger 1 stays put and gets click1 between up1 and exit1. Finger 0 has dragged, so its
    // release gives end0 and no click0. Both get an exit although they lift inside the pad.
    const std::vector<std::string> want = {"enter0", "down0", "enter1", "down1", "up1",  "click1", "exit1",
                                           "begin0", "drag0", "drag0",  "up0",   "end0", "exit0"};
    EXPECT_EQ(log, want);
    // Drag deltas and the used flag are per event.
    PointerEventData last;
    // Runs besides the logging listener. Expecting an unused event after the previous drag was
    // marked used shows that the flag does not carry over. The copy is taken after Use(), so
    // last.used is true.
    trigger->AddListener(EventTriggerType::Drag, [&](PointerEventData& e) {
        EXPECT_FALSE(e.used);
        e.Use();
        last = e;
    });
    EventSystem::InjectPointerDown(2, {400, 300});
    EventSystem::InjectPointerMove(2, {420, 310});
    EventSystem::InjectPointerMove(2, {425, 312});
    // Measured from the previous move, not from the press: 425 - 420 = 5 and 312 - 310 = 2.
    EXPECT_EQ(last.delta, Vector2(5, 2));
    EXPECT_TRUE(last.used);
    EXPECT_TRUE(last.dragging);
    EventSystem::InjectPointerUp(2, {425, 312});
    // Nothing is hit outside every graphic.
    EXPECT_TRUE(EventSystem::RaycastAll({10, 10}).empty());
}

TEST_F(UiTest, MouseFromInputDrivesTheEventsEachFrame) {
    Canvas* canvas = MakeCanvas();
    int clicks = 0;
    MakeButton(canvas->transform(), "b", {0, 0}, {100, 100}, &clicks);
    Input::FeedMousePosition({400, 300});
    // Position, press and release each get a frame of their own, so the event system sees them as
    // separate changes.
    PlayerLoop::Step(1);
    Input::FeedMouseButton(0, true);
    PlayerLoop::Step(1);
    Input::FeedMouseButton(0, false);
    PlayerLoop::Step(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
}

#include "engine/core/EventList.h"
#include "engine/core/Instantiate.h"
#include "engine/core/SceneFile.h"

namespace {

class MenuTarget : public Component {
    ENGINE_COMPONENT(MenuTarget)
public:
    std::vector<int> played;
    void Play(int level) { played.push_back(level); }
};
// Lets a listener in a file find Play by its name. Quit has no such entry, which is what the
// warning below relies on.
ENGINE_METHOD(MenuTarget, Play);

}  // namespace

TEST_F(UiTest, AButtonWiredInItsFileCallsTheNamedMethodOnClickAndDropsBrokenListeners) {
    LogCapture logs;
    ReadContext ctx("menu.prefab.json");
    auto j = Json::parse(R"({"name": "Menu", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [400, 300]},
        {"type": "MenuTarget", "id": 3}],
      "children": [{"name": "Play", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [200, 100]},
        {"type": "Image", "fields": {}},
        {"type": "Button", "fields": {"onClick": [{"target": {"ref": 3}, "method": "Play", "argument": 2},
                                                  {"target": {"ref": 99}, "method": "Play"},
                                                  {"target": {"ref": 3}, "method": "Quit"},
                                                  {"target": {"ref": 3}, "method": "Play", "argument": 5}]}}]}]})");
    GameObject* prefab = BuildObjectTree(j, ctx);
    // The button refers to id 3 by number, so references are resolved after the whole tree exists.
    // The listeners naming id 99 and Quit are dropped here, each with a warning.
    ctx.ResolveDeferred();
    ASSERT_FALSE(ctx.failed());  // broken listeners do not fail the file
    EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "no object with id 99"), 1);
    EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "no method \"Quit\""), 1);

    Canvas* canvas = MakeCanvas();
    GameObject* menu = Instantiate(prefab, canvas->transform());
    // No frame is stepped in this test, so the layout is brought up to date by hand before the
    // clicks.
    UiSystem::UpdateLayout();
    auto* button = menu->GetComponentInChildren<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->onClick.GetPersistentEventCount(), 2);
    EventSystem::InjectClick(-1, {400, 300});
    EventSystem::InjectClick(-1, {400, 300});
    // The two surviving listeners run in file order, 2 then 5, once for each of the two clicks.
    EXPECT_EQ(menu->GetComponent<MenuTarget>()->played, (std::vector<int>{2, 5, 2, 5}));
    EXPECT_EQ(prefab->GetComponent<MenuTarget>()->played.size(), 0u);  // the copy's own target
    EXPECT_EQ(logs.Count(LogLevel::Error), 0);
    EXPECT_EQ(logs.Count(LogLevel::Warning), 2);  // reported once, at reading, not per click
}

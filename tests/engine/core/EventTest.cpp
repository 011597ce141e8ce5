/*
 * Tests code-level events first and then event lists wired up in prefab data. An Event calls its
 * handlers in order and tolerates changes made by a handler while it runs. An EventList also holds
 * calls stored as a target and a method name, which are looked up on live components and follow
 * the target into a copy. The prefab tests build a tree from JSON, resolve its references and then
 * invoke the list.
 */
#include <gtest/gtest.h>

#include "engine/core/Event.h"

using engine::Event;

TEST(EventTest, CallsInOrderOverASnapshotAndSkipsHandlersRemovedMeanwhile) {
    Event<int> e;
    std::vector<std::string> calls;
    // Captured by reference because the first handler is added before the second one's token
    // exists.
    engine::EventToken second = 0;
    e.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        e.Remove(second);  // removed before its turn: not called
        e.Add([&](int) { calls.push_back("added during call"); });
    });
    second = e.Add([&](int) { calls.push_back("second"); });
    e.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    calls.clear();
    // The handler added during the first call now runs, while the one added during this call waits
    // for a later one. Removing the already removed token again does no harm.
    e.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "added during call"}));
}

TEST(EventTest, HandlerMayRemoveItselfAndEmptyEventDoesNothing) {
    Event<> e;
    int n = 0;
    engine::EventToken self = 0;
    self = e.Add([&] {
        ++n;
        e.Remove(self);
    });
    e.Invoke();
    e.Invoke();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(e.empty());
    Event<int> none;
    none.Invoke(3);
    // An event can be made straight from a lambda and called like a function; n goes from 1 to 11.
    Event<> fromLambda = [&] { n += 10; };
    fromLambda();
    EXPECT_EQ(n, 11);
}

TEST(EventTest, SubscriptionRemovesItsHandler) {
    Event<> e;
    int n = 0;
    {
        // The subscription removes its handler at the end of the scope, so the second Invoke does
        // not count. The event is declared outside and outlives it.
        engine::Subscription s(e, [&] { ++n; });
        e.Invoke();
    }
    e.Invoke();
    EXPECT_EQ(n, 1);
}

#include "CoreTestUtil.h"
#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/SceneFile.h"

namespace {

class Door : public engine::Component {
    ENGINE_COMPONENT(Door)
public:
    int opened = 0;
    int lastAmount = 0;
    void Open() { ++opened; }
    void OpenBy(int amount) { lastAmount = amount; }
};
// Registration makes the methods reachable by the names used in the JSON. Open takes no argument
// and OpenBy takes the event's int, and both can be wired to the same list.
ENGINE_METHOD(Door, Open);
ENGINE_METHOD(Door, OpenBy);

class Switch : public engine::Component {
    ENGINE_COMPONENT(Switch)
public:
    engine::EventList<int> onPressed;
    ENGINE_FIELDS(onPressed)
};

}  // namespace

TEST_F(CoreTest, WiredEventListCallsNamedMethodsOfTheCopyAndRuntimeListeners) {
    engine::ReadContext ctx("switch.prefab.json");
    auto j = engine::Json::parse(R"({"name": "Switch", "components": [
        {"type": "Switch", "onPressed": [{"target": {"ref": 2}, "method": "Open"},
                                         {"target": {"ref": 2}, "method": "OpenBy"},
                                         {"target": {"ref": 2}, "method": "OpenBy", "argument": 9}]}],
        "children": [{"name": "Door", "components": [{"type": "Door", "id": 2}]}]})");
    engine::GameObject* prefab = engine::BuildObjectTree(j, ctx);
    // The switch refers to id 2 before the door carrying that id has been read, so references are
    // resolved once the whole tree exists.
    ctx.ResolveDeferred();
    ASSERT_FALSE(ctx.failed());
    engine::GameObject* copy = engine::Instantiate(prefab);
    auto* sw = copy->GetComponent<Switch>();
    auto* door = copy->GetComponentInChildren<Door>();
    int runtime = 0;
    sw->onPressed.AddListener([&](int v) { runtime = v; });
    sw->onPressed.Invoke(4);
    EXPECT_EQ(door->opened, 1);
    // OpenBy receives 4 from the event and then 9 from the stored argument, so the entry with the
    // argument has to stay last for this check.
    EXPECT_EQ(door->lastAmount, 9);  // the stored argument wins over the event's own
    EXPECT_EQ(runtime, 4);
    // The copy's calls go to the copy's own door, so the prefab's door stays unopened. Passing
    // true includes inactive objects in the search.
    EXPECT_EQ(prefab->GetComponentInChildren<Door>(true)->opened, 0);
}

TEST_F(CoreTest, AWiredCallWhoseMethodWentAwayIsLoggedOnceAndDropped) {
    engine::ReadContext ctx("switch.prefab.json");
    // The target is the door's object: the method is found on whichever component has it.
    auto j = engine::Json::parse(R"({"name": "Switch", "components": [
        {"type": "Switch", "onPressed": [{"target": {"ref": 5}, "method": "Open"}]}],
        "children": [{"name": "Door", "id": 5, "components": [{"type": "Door"}]}]})");
    engine::GameObject* sw = engine::BuildObjectTree(j, ctx);
    ctx.ResolveDeferred();
    ASSERT_FALSE(ctx.failed());
    auto* list = &sw->GetComponent<Switch>()->onPressed;
    auto* door = sw->GetComponentInChildren<Door>(true);
    list->Invoke(1);
    EXPECT_EQ(door->opened, 1);
    engine::LogCapture logs;
    // Just the component goes; its object, the stored target, remains. The first Invoke then finds
    // no method, logs the error and drops the entry, which keeps the second one quiet.
    engine::Object::DestroyImmediate(door);
    list->Invoke(1);
    list->Invoke(1);
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "no method \"Open\" on \"Door\""), 1);
    EXPECT_EQ(list->GetPersistentEventCount(), 0);
}

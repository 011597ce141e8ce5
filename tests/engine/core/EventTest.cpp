#include <gtest/gtest.h>

#include "engine/core/Event.h"

using engine::Event;

TEST(EventTest, CallsInOrderOverASnapshotAndSkipsHandlersRemovedMeanwhile) {
    Event<int> e;
    std::vector<std::string> calls;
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
    Event<> fromLambda = [&] { n += 10; };
    fromLambda();
    EXPECT_EQ(n, 11);
}

TEST(EventTest, SubscriptionRemovesItsHandler) {
    Event<> e;
    int n = 0;
    {
        engine::Subscription s(e, [&] { ++n; });
        e.Invoke();
    }
    e.Invoke();
    EXPECT_EQ(n, 1);
}

/*
 * Checks in which frame coroutines, named delayed calls and fixed updates run. Starting a
 * coroutine runs its body at once up to the first wait; after that PlayerLoop::Step advances a
 * given number of frames of a given length, and the tests compare what was logged or counted. The
 * expected numbers follow from frames times frame length times the time scale.
 */
#include "CoreTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

class Ticker : public Component {
    ENGINE_COMPONENT(Ticker)
public:
    std::vector<std::string> log;
    Coroutine Seconds(float s) {
        log.push_back("begin");
        co_await WaitForSeconds{s};
        // The frame number in the text lets a test pin the exact frame of the resume.
        log.push_back("after " + std::to_string(Time::frameCount()));
    }
    Coroutine Forever() {
        for (;;) {
            log.push_back("tick");
            co_await NextFrame{};
        }
    }
    Coroutine Nested() {
        log.push_back("outer");
        // Awaits the inner coroutine directly, without StartCoroutine, so the line after it waits
        // until the inner one has ended.
        co_await Seconds(0.1f);
        log.push_back("outer done");
    }
};

}  // namespace

TEST_F(CoreTest, WaitForSecondsResumesInTheFirstFrameAtOrPastTheTime) {
    auto* t = GameObject::Create("t")->AddComponent<Ticker>();
    t->StartCoroutine(t->Seconds(0.5f));
    // "begin" is there before any frame has run.
    EXPECT_EQ(t->log, std::vector<std::string>{"begin"});
    PlayerLoop::Step(24, 0.02f);  // 0.48 s
    EXPECT_EQ(t->log.size(), 1u);
    PlayerLoop::Step(1, 0.02f);  // 0.50 s: frame 25
    ASSERT_EQ(t->log.size(), 2u);
    EXPECT_EQ(t->log[1], "after 25");
}

TEST_F(CoreTest, WaitForSecondsFollowsTimeScale) {
    auto* t = GameObject::Create("t")->AddComponent<Ticker>();
    // At half scale a frame of 0.02 s counts as 0.01 s, so the 0.5 s wait needs 50 frames: 40 are
    // too few, 10 more are enough.
    Time::set_timeScale(0.5f);
    t->StartCoroutine(t->Seconds(0.5f));
    PlayerLoop::Step(40, 0.02f);  // 0.8 s real, 0.4 s scaled
    EXPECT_EQ(t->log.size(), 1u);
    PlayerLoop::Step(10, 0.02f);
    EXPECT_EQ(t->log.size(), 2u);
}

TEST_F(CoreTest, RoutinesStopByNameAndWithTheirComponent) {
    auto* t = GameObject::Create("t")->AddComponent<Ticker>();
    t->StartCoroutine("loop", t->Forever());
    PlayerLoop::Step(2);
    EXPECT_EQ(t->log.size(), 3u);  // at start, then one per frame
    t->StopCoroutine("loop");
    PlayerLoop::Step(3);
    EXPECT_EQ(t->log.size(), 3u);

    t->log.clear();
    t->StartCoroutine(t->Forever());
    // Disabling ends the routine and does not pause it: the start tick stays the only entry, and
    // the count of 0 below shows that nothing is left waiting.
    t->set_enabled(false);
    PlayerLoop::Step(3);
    EXPECT_EQ(t->log.size(), 1u);
    EXPECT_EQ(Coroutines::count(), 0);
}

TEST_F(CoreTest, NestedRoutineIsAwaitedAndStopsWithItsParent) {
    auto* t = GameObject::Create("t")->AddComponent<Ticker>();
    auto h = t->StartCoroutine(t->Nested());
    PlayerLoop::Step(10, 0.02f);
    // The inner wait of 0.1 s takes 5 frames of 0.02 s, and the outer routine goes on only after
    // it.
    std::vector<std::string> expected = {"outer", "begin", "after 5", "outer done"};
    EXPECT_EQ(t->log, expected);
    EXPECT_FALSE(h.running());

    t->log.clear();
    auto h2 = t->StartCoroutine(t->Nested());
    // Only the outer handle is stopped, while the inner routine is the one waiting. Both must go,
    // or "after" would still be logged.
    t->StopCoroutine(h2);
    PlayerLoop::Step(10, 0.02f);
    EXPECT_EQ(t->log, (std::vector<std::string>{"outer", "begin"}));
    EXPECT_EQ(Coroutines::count(), 0);
}

TEST_F(CoreTest, InvokeByNameCanBeCancelled) {
    auto* t = GameObject::Create("t")->AddComponent<Ticker>();
    int calls = 0;
    t->InvokeRepeating("ping", 0.1f, 0.1f, [&] { ++calls; });
    // Adds 100 so that a call that slipped through could not be mistaken for pings.
    t->Invoke("once", 0.1f, [&] { calls += 100; });
    t->CancelInvoke("once");
    EXPECT_TRUE(t->IsInvoking("ping"));
    EXPECT_FALSE(t->IsInvoking("once"));
    PlayerLoop::Step(16, 0.02f);  // 0.32 s: 0.1, 0.2, 0.3
    EXPECT_EQ(calls, 3);
    // Without a name it cancels all of the component's delayed calls; the next ping would have
    // come at 0.4 s.
    t->CancelInvoke();
    PlayerLoop::Step(16, 0.02f);
    EXPECT_EQ(calls, 3);
}

TEST_F(CoreTest, FixedStepsFollowAccumulatedScaledTime) {
    class Counter : public Component {
    public:
        int fixed = 0;
        float seenDelta = 0;
        void FixedUpdate() override {
            ++fixed;
            seenDelta = Time::deltaTime();
        }
    };
    auto* c = GameObject::Create("c")->AddComponent<Counter>();
    // A frame of 0.05 s holds two and a half fixed steps, so the remainder has to carry over to
    // the next frame to reach 25 in total.
    PlayerLoop::Step(10, 0.05f);  // 0.5 s -> 25 fixed steps of 0.02
    EXPECT_EQ(c->fixed, 25);
    // Inside FixedUpdate the delta is the fixed step, not the frame's 0.05.
    EXPECT_FLOAT_EQ(c->seenDelta, 0.02f);
    // With the scale at 0 no scaled time builds up, so frames pass without a fixed step.
    Time::set_timeScale(0.0f);
    PlayerLoop::Step(10, 0.05f);
    EXPECT_EQ(c->fixed, 25);
}

/*
 * Checks tasks: how a value, an error or a cancellation gets from where it arises to the routine
 * awaiting it. Most tests start a routine on a Waiter, advance the player loop and compare the
 * texts the routine logged. Completing a task and resuming its awaiter are separate steps: the
 * task changes at once, while a suspended routine goes on in a later scheduler pass. The rest
 * covers ownership, combined tasks, results from worker threads, delayed calls on hidden objects
 * and backend callbacks.
 */
#include <thread>

#include "CoreTestUtil.h"
#include "engine/backend/Task.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/Task.h"

using namespace engine;

namespace {

// Awaits tasks from its own routines and writes down what came back.
class Waiter : public Component {
    ENGINE_COMPONENT(Waiter)
public:
    std::vector<std::string> log;

    Coroutine AwaitInt(Task<int> t) {
        try {
            int v = co_await t;
            log.push_back("value " + std::to_string(v));
        } catch (const TaskCanceled&) {
            log.push_back("cancelled");
        } catch (const std::exception& e) {  // TaskError for a text error, else what was thrown
            log.push_back(std::string("error ") + e.what());
        }
    }
    Coroutine AwaitVoid(Task<void> t) {
        try {
            co_await t;
            log.push_back("done");
        } catch (const std::exception& e) {
            log.push_back(std::string("error ") + e.what());
        }
    }
};

// Pending until its scaled time is up, in contrast to Immediate, which is finished without any
// frame.
Task<int> AfterSeconds(float s, int v) {
    co_await WaitForSeconds{s};
    co_return v;
}

Task<int> Immediate(int v) {
    co_return v;
}

// The wait comes first, so the error arises after the caller already holds the task and has to be
// stored in it.
Task<int> Throws() {
    co_await NextFrame{};
    throw std::runtime_error("load failed");
}

// A task awaiting another: its value and its error pass through.
Task<int> Doubled(Task<int> inner) {
    // If the inner task failed, its error is thrown again here; the doubling is skipped and the
    // error becomes this task's own.
    int v = co_await inner;
    co_return v * 2;
}

// Not a member, and it logs outside the component, so a test can read the log after the owner was
// destroyed. The vector has to outlive the routine.
Coroutine AwaitInto(Task<int> t, std::vector<std::string>* log) {
    int v = co_await t;
    log->push_back("value " + std::to_string(v));
}

Task<void> Nothing() {
    co_await NextFrame{};
}

// Gives each test a live Waiter that owns the awaiting routines.
struct CaseFixture : CoreTest {
    Waiter* w = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        w = GameObject::Create("waiter")->AddComponent<Waiter>();
    }
};

}  // namespace

TEST_F(CaseFixture, ValuesAndErrorsReachTheAwaitingRoutine) {
    struct Case {
        const char* name;
        // A function and not a task, so that the task starts in its own case and not while the
        // table is being built.
        std::function<Task<int>()> make;
        std::string expect;
        int frames;
    };
    // The frames are sufficient and partly generous: 0.1 s is due in frame 5 and gets 6, 0.05 s is
    // due in frame 3 and gets 5. Zero means the routine must finish inside StartCoroutine, as
    // awaiting a finished task does not suspend. An empty text marks the task the test completes
    // itself.
    const Case cases[] = {
        {"routine value", [] { return AfterSeconds(0.1f, 7); }, "value 7", 6},
        {"routine throws", [] { return Throws(); }, "error load failed", 2},
        {"routine without a wait", [] { return Immediate(5); }, "value 5", 0},
        {"set later", [] { return Task<int>::Pending(); }, "", 3},
        {"already done", [] { return Task<int>::FromResult(4); }, "value 4", 0},
        {"already failed", [] { return Task<int>::FromError("no network"); }, "error no network", 0},
        {"nested value", [] { return Doubled(AfterSeconds(0.05f, 21)); }, "value 42", 5},
        {"nested error", [] { return Doubled(Throws()); }, "error load failed", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->log.clear();
        auto task = c.make();
        w->StartCoroutine(w->AwaitInt(task));
        PlayerLoop::Step(c.frames, 0.02f);
        if (c.expect.empty()) {
            EXPECT_TRUE(w->log.empty());
            task.SetResult(11);
            EXPECT_TRUE(w->log.empty());  // resumes in the scheduler's pass, not inside SetResult
            PlayerLoop::Step(1);
            EXPECT_EQ(w->log, std::vector<std::string>{"value 11"});
        } else {
            EXPECT_EQ(w->log, std::vector<std::string>{c.expect});
        }
    }
}

TEST_F(CaseFixture, AValueTaskIsNotReadyBeforeItsTime) {
    auto task = AfterSeconds(0.1f, 3);
    w->StartCoroutine(w->AwaitInt(task));
    // Four frames make 0.08 s, short of 0.1; the fifth reaches it.
    PlayerLoop::Step(4, 0.02f);
    EXPECT_TRUE(w->log.empty());
    EXPECT_FALSE(task.IsCompleted());
    PlayerLoop::Step(1, 0.02f);
    EXPECT_EQ(w->log, std::vector<std::string>{"value 3"});
    EXPECT_EQ(task.Result(), 3);
}

TEST_F(CaseFixture, AFailedTaskKeepsItsErrorText) {
    // No routine awaits this task, so the error has to be kept in the task and not lost or thrown
    // into the loop.
    auto task = Throws();
    PlayerLoop::Step(2);
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(task.Error(), "load failed");
    EXPECT_FALSE(task.SetResult(1));  // a finished task stays as it finished
    EXPECT_TRUE(task.IsFaulted());
}

TEST_F(CaseFixture, AGoneOwnerNeverResumesItsRoutine) {
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        std::vector<std::string> log;
        auto* other = GameObject::Create("other")->AddComponent<Waiter>();
        auto task = Task<int>::Pending();
        // The routine belongs to the component that starts it, even though AwaitInto is a free
        // function.
        other->StartCoroutine(AwaitInto(task, &log));
        if (destroy)
            Object::Destroy(other->gameObject());
        else
            other->set_enabled(false);
        // Gives Destroy a frame to take effect, so the result arrives when the owner is really
        // gone.
        PlayerLoop::Step(1);
        task.SetResult(5);
        PlayerLoop::Step(2);
        EXPECT_TRUE(log.empty());
        // A disabled component still exists, so its object is removed separately.
        if (!destroy) Object::Destroy(other->gameObject());
        PlayerLoop::Step(1);
    }
}

TEST_F(CaseFixture, ATaskMadeInAnOwnedRoutineIsCancelledWithItsOwner) {
    // Made inside the owner's routine: the task is the owner's; a free observer sees it cancelled.
    auto* owner = GameObject::Create("owner")->AddComponent<Waiter>();
    Task<int> made;
    // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
    // frame. It therefore needs a name and must outlive the routine; a temporary would leave the
    // reference to "made" dangling.
    auto maker = [&made]() -> Coroutine {
        made = AfterSeconds(1.0f, 1);
        co_await made;
    };
    // Runs up to the co_await, so "made" already holds the real task when the continuation is
    // attached below.
    owner->StartCoroutine(maker());
    std::string seen;
    made.ContinueWith([&](const Task<int>& t) { seen = t.IsCanceled() ? "cancelled" : "other"; });
    owner->set_enabled(false);
    // No frame has run since the owner was disabled: the cancellation and its continuation happen
    // inside set_enabled.
    EXPECT_EQ(seen, "cancelled");
    // Runs 1.2 s, past the task's 1 s, to show that its time coming up does not revive it.
    PlayerLoop::Step(60, 0.02f);
    EXPECT_TRUE(made.IsCanceled());

    // Made through Detached inside the same kind of routine: it runs on without its caller.
    auto* caller = GameObject::Create("caller")->AddComponent<Waiter>();
    Task<int> detached;
    auto detachedMaker = [&detached]() -> Coroutine {
        // Takes a function that makes the task. Calling AfterSeconds directly in this routine
        // would tie the task to the caller, as happened with "made" above.
        detached = Detached([] { return AfterSeconds(0.1f, 8); });
        co_await detached;
    };
    caller->StartCoroutine(detachedMaker());
    caller->set_enabled(false);
    // Runs 0.12 s, past the 0.1 s the detached task needs.
    PlayerLoop::Step(6, 0.02f);
    EXPECT_TRUE(detached.IsCompletedSuccessfully());
    EXPECT_EQ(detached.Result(), 8);
}

TEST_F(CaseFixture, BindToCancelsAPendingTaskWhenItsOwnerGoes) {
    auto* owner = GameObject::Create("owner")->AddComponent<Waiter>();
    // The task is made outside any routine, so nothing owns it until BindTo ties it to this
    // component.
    auto task = Task<int>::Pending().BindTo(owner);
    w->StartCoroutine(w->AwaitInt(task));  // another component awaits it
    PlayerLoop::Step(1);
    Object::Destroy(owner->gameObject());
    PlayerLoop::Step(2);
    EXPECT_TRUE(task.IsCanceled());
    // The awaiting component is still alive, so its routine resumes and sees the cancellation as
    // an exception.
    EXPECT_EQ(w->log, std::vector<std::string>{"cancelled"});

    // A completed task is left alone by its owner's later going.
    auto* owner2 = GameObject::Create("owner2")->AddComponent<Waiter>();
    auto kept = Task<int>::Pending().BindTo(owner2);
    kept.SetResult(2);
    Object::Destroy(owner2->gameObject());
    PlayerLoop::Step(1);
    EXPECT_TRUE(kept.IsCompletedSuccessfully());
}

TEST_F(CaseFixture, WhenAllGathersValuesAndFailsWithTheFirstFault) {
    // With frames of 0.02 s the first is due in frame 1 and the second in frame 3, so after two
    // frames only one has finished.
    auto a = AfterSeconds(0.02f, 1), b = AfterSeconds(0.06f, 2);
    auto all = WhenAll(std::vector<Task<int>>{a, b});
    PlayerLoop::Step(2, 0.02f);
    EXPECT_FALSE(all.IsCompleted());  // b still running
    PlayerLoop::Step(2, 0.02f);
    ASSERT_TRUE(all.IsCompletedSuccessfully());
    // The values stand in the order of the input list.
    EXPECT_EQ(all.Result(), (std::vector<int>{1, 2}));

    auto ok = Task<int>::Pending(), bad = Task<int>::Pending();
    auto mixed = WhenAll(std::vector<Task<int>>{ok, bad});
    bad.SetError("second failed");
    EXPECT_FALSE(mixed.IsCompleted());  // waits for every task
    ok.SetResult(1);
    // Completes inside SetResult without a frame, since no routine has to be resumed. The fault
    // wins over the success that came later.
    EXPECT_TRUE(mixed.IsFaulted());
    EXPECT_EQ(mixed.Error(), "second failed");

    // With nothing to wait for, an empty list succeeds at once. WhenAny fails on one, as there is
    // no first task to name.
    EXPECT_TRUE(WhenAll(std::vector<Task<int>>{}).IsCompletedSuccessfully());
    auto v1 = Nothing(), v2 = Nothing();
    auto voids = WhenAll(std::vector<Task<void>>{v1, v2});
    w->StartCoroutine(w->AwaitVoid(voids));
    PlayerLoop::Step(3);
    EXPECT_EQ(w->log, std::vector<std::string>{"done"});
}

TEST_F(CaseFixture, WhenAnyAnswersTheFirstToFinish) {
    auto slow = AfterSeconds(1.0f, 1), fast = AfterSeconds(0.04f, 2);
    auto any = WhenAny(std::vector<Task<int>>{slow, fast});
    PlayerLoop::Step(3, 0.02f);
    ASSERT_TRUE(any.IsCompletedSuccessfully());
    // The result is the index in the input list, not the task's value: "fast" stands at 1.
    EXPECT_EQ(any.Result(), 1u);
    // The tasks that did not win are left running.
    EXPECT_FALSE(slow.IsCompleted());

    auto failing = Task<int>::Pending();
    auto anyFail = WhenAny(std::vector<Task<int>>{Task<int>::Pending(), failing});
    failing.SetError("x");
    EXPECT_EQ(anyFail.Result(), 1u);  // a fault also finishes first
    EXPECT_TRUE(WhenAny(std::vector<Task<int>>{}).IsFaulted());
}

TEST_F(CaseFixture, AResultPostedFromAWorkerArrivesOnTheMainThread) {
    auto task = Task<int>::Pending();
    w->StartCoroutine(w->AwaitInt(task));
    // The thread takes its own copy of the handle. Joining first makes sure the result is posted
    // before the check below, so a pending task there shows that posting alone completes nothing.
    std::thread([task] { task.PostResult(9); }).join();
    EXPECT_FALSE(task.IsCompleted());  // not before the dispatcher runs
    PlayerLoop::Step(2);
    EXPECT_EQ(w->log, std::vector<std::string>{"value 9"});
}

// ---- delayed calls and deactivation -----------------------------------------------------

TEST_F(CoreTest, KeptDelayedCallsRunWhileHiddenAndPlainOnesStop) {
    struct Case {
        const char* name;
        Component::InvokeKind kind;
        bool hideBefore;  // schedule while already hidden
        int expectCalls;
    };
    // Each kind is tried with the object hidden before and after scheduling, as the two go through
    // different moments of deactivation.
    const Case cases[] = {
        {"plain, hidden after", Component::InvokeKind::StopsWhenInactive, false, 0},
        {"plain, hidden before", Component::InvokeKind::StopsWhenInactive, true, 0},
        {"kept, hidden after", Component::InvokeKind::KeptWhileInactive, false, 1},
        {"kept, hidden before", Component::InvokeKind::KeptWhileInactive, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* go = GameObject::Create("delayed");
        auto* comp = go->AddComponent<Waiter>();
        int calls = 0;
        if (c.hideBefore) go->SetActive(false);
        comp->Invoke(
            "Enable", 0.1f,
            [&] {
                ++calls;
                // Shows the object again, so its active state at the end also tells whether the
                // call ran.
                go->SetActive(true);
            },
            c.kind);
        if (!c.hideBefore) go->SetActive(false);
        // Four frames are 0.08 s, before the due time of 0.1; two more bring it to 0.12.
        PlayerLoop::Step(4, 0.02f);
        EXPECT_EQ(calls, 0);  // not before its time
        PlayerLoop::Step(2, 0.02f);
        EXPECT_EQ(calls, c.expectCalls);
        EXPECT_EQ(go->activeSelf(), c.expectCalls == 1);
        Object::Destroy(go);
        PlayerLoop::Step(1);
    }
}

TEST_F(CoreTest, KeptDelayedCallsStopWhenDestroyedOrCancelled) {
    auto* go = GameObject::Create("delayed");
    auto* comp = go->AddComponent<Waiter>();
    int calls = 0;
    comp->InvokeRepeating(
        "tick", 0.02f, 0.02f, [&] { ++calls; }, Component::InvokeKind::KeptWhileInactive);
    go->SetActive(false);
    // Due at 0.02, 0.04 and 0.06 s, so one call in each of the three frames, although the object
    // is hidden.
    PlayerLoop::Step(3, 0.02f);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(comp->IsInvoking("tick"));
    comp->CancelInvoke("tick");
    PlayerLoop::Step(3, 0.02f);
    EXPECT_EQ(calls, 3);

    comp->Invoke(
        "late", 0.04f, [&] { ++calls; }, Component::InvokeKind::KeptWhileInactive);
    // Keeping a call while inactive does not protect it from destruction: it was due at 0.04 s,
    // and 0.1 s pass without it.
    Object::Destroy(go);
    PlayerLoop::Step(5, 0.02f);
    EXPECT_EQ(calls, 3);
}

TEST_F(CoreTest, BackendCallbacksBecomeTasks) {
    using backend::TaskResult;
    struct Case {
        TaskResult<int> result;
        TaskStatus status;
        std::string error;
    };
    // A success leaves the error text empty, while a cancellation has a fixed text of its own.
    const Case cases[] = {
        {TaskResult<int>::Ok(3), TaskStatus::Succeeded, ""},
        {TaskResult<int>::Fail("permission denied"), TaskStatus::Faulted, "permission denied"},
        {TaskResult<int>::Cancel(), TaskStatus::Canceled, "task cancelled"},
    };
    for (const auto& c : cases) {
        backend::TaskCallback<int> pending;
        // AsTask runs the given function at once and hands it the callback. Storing that lets the
        // test decide when the backend answers.
        auto task = backend::AsTask<int>([&](backend::TaskCallback<int> done) { pending = done; });
        EXPECT_FALSE(task.IsCompleted());
        // The task takes its final state inside this call, with no frame in between.
        pending(c.result);
        EXPECT_EQ(task.status(), c.status);
        EXPECT_EQ(task.Error(), c.error);
        if (c.status == TaskStatus::Succeeded) {
            EXPECT_EQ(task.Result(), 3);
        }
    }
}

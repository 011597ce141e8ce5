#include <atomic>
#include <thread>

#include "OnlineTest.h"

using engine::backend::DependencyStatus;
using XQ::Firebase::FirebaseManager;

namespace {
class FirebaseManagerTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        answerAtOnce = false;
    }
};
}  // namespace

// The check completes on a worker thread while the main thread keeps reading the flags. The
// status is stored before the flag is cleared, so whoever sees the check finished sees its
// final status (a race here is also what the thread sanitizer job looks for).
TEST_F(FirebaseManagerTest, AWorkerCompletionIsSeenWholeByTheMainThread) {
    struct Case {
        DependencyStatus status;
        bool ready;
    };
    for (const Case c : {Case{DependencyStatus::Available, true}, Case{DependencyStatus::UnavailableMissing, false}}) {
        SCOPED_TRACE(static_cast<int>(c.status));
        TearDown();
        SetUp();
        FirebaseManager* m = FirebaseManager::Instance();
        ASSERT_TRUE(pendingCheck);
        EXPECT_TRUE(m->isCheckingDependency());
        EXPECT_EQ(m->dependencyStatus(), 7);  // before any check completed
        EXPECT_FALSE(m->IsReady());
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            Answer(c.status);
            finished.store(true);
        });
        bool sawTorn = false;
        for (;;) {
            const bool done = finished.load();
            if (!m->isCheckingDependency() && m->dependencyStatus() != static_cast<int32_t>(c.status)) sawTorn = true;
            if (done) break;
        }
        worker.join();
        EXPECT_FALSE(sawTorn);
        EXPECT_EQ(m->IsReady(), c.ready);
        EXPECT_FALSE(m->IsInitialized());  // Init runs on the main thread, at the next frame
        Frames(1);
        EXPECT_EQ(m->IsInitialized(), c.ready);
        EXPECT_EQ(m->IsReady(), c.ready);  // a failed check stays failed
    }
}

TEST_F(FirebaseManagerTest, InitDuringTheCheckRetriesEveryFifthOfASecond) {
    FirebaseManager* m = FirebaseManager::Instance();
    m->Init();
    EXPECT_FALSE(m->IsInitialized());
    Seconds(1.0f);  // five retries, each finding the check still running
    EXPECT_FALSE(m->IsInitialized());
    EXPECT_TRUE(m->IsInvoking("Init"));
    Answer(DependencyStatus::Available);
    Seconds(0.25f);
    EXPECT_TRUE(m->IsInitialized());
    EXPECT_FALSE(m->IsInvoking("Init"));
}

TEST_F(FirebaseManagerTest, AFailedCheckIsReportedAndNeverRepeated) {
    FirebaseManager* m = FirebaseManager::Instance();
    int checks = 0;
    FirebaseManager::SetDependencyCheck([&checks](DependencyDone) { ++checks; });
    Answer(DependencyStatus::UnavailableUpdateRequired);
    Frames(1);
    m->Init();
    m->Init();
    EXPECT_FALSE(m->IsReady());
    EXPECT_FALSE(m->IsInitialized());
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(logs.Contains("[FirebaseManager]: Could not resolve all Firebase dependencies: UnavailableUpdateRequired"));
    EXPECT_EQ(logs.CountContaining("FirebaseManager::Init() : ## FIREBASE NOT AVAILABLE, Status: UnavailableUpdateRequired"), 3);
}

// The dispatcher between worker threads and the main thread. Its own program, so the
// thread-sanitizer run takes it without the rest of the core tests.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"

using engine::MainThread;

namespace {

class MainThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::MarkMainThread();
        MainThread::Reset();
    }
    void TearDown() override { MainThread::Reset(); }
};

}  // namespace

TEST_F(MainThreadTest, ActionsPostedFromWorkersRunOnTheMainThreadInTheirOrder) {
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::vector<int>> seen(kThreads);  // touched on the main thread only
    std::atomic<int> offMain{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t, &seen, &offMain] {
            for (int i = 0; i < kEach; ++i)
                MainThread::Post([t, i, &seen, &offMain] {
                    if (!MainThread::IsMainThread()) ++offMain;
                    seen[static_cast<size_t>(t)].push_back(i);
                });
        });
    int ran = 0;
    // Run while the workers post: each call takes what has arrived so far.
    while (ran < kThreads * kEach) ran += MainThread::RunPending();
    for (auto& w : workers) w.join();
    EXPECT_EQ(ran, kThreads * kEach);
    EXPECT_EQ(MainThread::pendingCount(), 0);
    EXPECT_EQ(offMain.load(), 0);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<size_t>(kEach));
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], i);  // one worker's order holds
    }
}

TEST_F(MainThreadTest, AnActionPostedWhileRunningWaitsForTheNextCall) {
    int second = 0;
    MainThread::Post([&] { MainThread::Post([&] { ++second; }); });
    EXPECT_EQ(MainThread::RunPending(), 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(MainThread::pendingCount(), 1);
    EXPECT_EQ(MainThread::RunPending(), 1);
    EXPECT_EQ(second, 1);
    // A worker thread is not the main thread.
    bool workerIsMain = true;
    std::thread([&] { workerIsMain = MainThread::IsMainThread(); }).join();
    EXPECT_FALSE(workerIsMain);
}

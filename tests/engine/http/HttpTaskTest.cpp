/*
 * Checks the awaitable form of a request: a coroutine waits on the task and resumes with the
 * response when the player loop is stepped. The request handle, filled in by SendAsync, lets the
 * test wait for the worker before stepping.
 */
#include <gtest/gtest.h>

#include "engine/core/Coroutine.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/http/HttpTask.h"
#include "tests/engine/http/HttpTestServer.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestReply;
using testing::HttpTestServer;

// Takes the task by value so that it lives in the coroutine frame across the suspension. The log
// is a plain pointer and must outlive the routine.
Coroutine Await(Task<HttpResponse> t, std::vector<std::string>* log) {
    HttpResponse r = co_await t;
    log->push_back(std::to_string(r.status) + " " + r.text);
}

struct HttpTaskTest : ::testing::Test {
    void SetUp() override { PlayerLoop::ResetAll(); }
    void TearDown() override { PlayerLoop::ResetAll(); }
    LogCapture logs;
    HttpClient client;
};

TEST_F(HttpTaskTest, AnAwaitedRequestHandsTheResponseToTheRoutine) {
    HttpTestServer server;
    server.Reply("/ok", HttpTestReply::Text("hi"));
    server.Reply("/missing", HttpTestReply::Text("gone", 404));
    std::vector<std::string> log;
    for (const char* path : {"/ok", "/missing"}) {
        HttpRequestHandle handle;
        Coroutines::Start(Await(SendAsync(HttpRequest::Get(server.url(path)), client, &handle), &log));
        ASSERT_TRUE(handle.WaitUntilPosted(5s));
        PlayerLoop::Step(1);
    }
    // A 404 reaches the routine as an ordinary response, not as an exception.
    EXPECT_EQ(log, (std::vector<std::string>{"200 hi", "404 gone"}));
}

TEST_F(HttpTaskTest, CancellingTheTaskCancelsTheRequest) {
    // A port nobody serves: no test server here (one stopped before it starts listening can
    // miss the stop and never end).
    HttpRequestHandle handle;
    auto task = SendAsync(HttpRequest::Get("http://127.0.0.1:1/never"), client, &handle);
    task.Cancel();
    EXPECT_TRUE(handle.cancelled());
    EXPECT_TRUE(task.IsCanceled());
    // Gives a late completion two frames in which to show up.
    PlayerLoop::Step(2);
    EXPECT_TRUE(task.IsCanceled());  // a late answer does not change it
}

}  // namespace
}  // namespace engine

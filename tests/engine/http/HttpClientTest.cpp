/*
 * Drives the HTTP client against a scripted loopback server and checks what reaches the caller. A
 * request is sent, a worker carries it out and posts the outcome, and the callback runs only when
 * the test pumps the main-thread dispatcher. The fixture's Finish and Fetch wrap that
 * wait-then-pump order, while the tests on cancellation and delivery do the steps by hand to look
 * at the state between them. Server-side checks read the requests the server recorded.
 */
#include <cstdlib>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/http/HttpClient.h"
#include "tests/engine/http/HttpTestServer.h"
#include "tests/engine/http/TestPng.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestReply;
using testing::HttpTestServer;

// A loopback port nobody listens on.
int ClosedPort() {
    // The address starts zeroed, so bind asks for port 0 and the system picks a free one, which
    // getsockname reads back. The socket never listens, and closing it leaves a port where a
    // connection is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // In and out parameter: it must hold the buffer size before getsockname is called.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string Png1x1() {
    // One pixel in red, green, blue, alpha order. ImageDownloadIsDecoded expects the same bytes
    // packed into one number, red highest: 10, 20, 30, 255 is 0x0A141EFF.
    const unsigned char pixel[] = {10, 20, 30, 255};
    return testing::EncodePng(pixel, 1, 1);
}

// Members are destroyed in reverse order, so the client goes before the server it talks to, and
// the log capture goes last. Resetting the dispatcher on both sides keeps callbacks queued by one
// test out of the next.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { MainThread::Reset(); }
    void TearDown() override { MainThread::Reset(); }

    // Waits for the worker, then runs the dispatcher once, as the frame loop would.
    void Finish(const HttpRequestHandle& handle) {
        // A failed ASSERT leaves only this function. Fetch then carries on and returns a
        // default-constructed response, so the caller's own checks fail as well.
        ASSERT_TRUE(handle.WaitUntilPosted(5s)) << handle.url();
        MainThread::RunPending();
    }
    HttpResponse Fetch(HttpRequest request) {
        HttpResponse seen;
        // The callback writes to a local by reference. That works because Finish runs the
        // dispatcher before Fetch returns.
        auto handle = client.Send(std::move(request), [&](const HttpResponse& r) { seen = r; });
        Finish(handle);
        return seen;
    }

    LogCapture logs;
    HttpTestServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, EachResultKind) {
    server.Reply("/ok", HttpTestReply::Json(R"({"cc":"SA"})"));
    server.Reply("/missing", HttpTestReply::Text("gone", 404));
    server.Reply("/page", HttpTestReply::Text("<html>captive portal</html>"));
    server.Reply("/huge", HttpTestReply::Text(std::string(4096, 'x')));
    // Copies the current options and changes one, so the other defaults stay in force. The
    // 4096-byte body of /huge is then four times the limit.
    HttpClient::Options small = client.options();
    small.maxBodyBytes = 1024;
    client.set_options(small);

    struct Case {
        HttpRequest request;
        HttpResultKind kind;
        long status;
        // Matched as a fragment of the error text. Leaving off the first letter, as in "onnect",
        // accepts both "Connect" and "connect".
        const char* errorPart;
    };
    // The status tells how far a request got: 0 when no HTTP answer arrived, and the server's own
    // code once one did. A body that is too large or is not an image therefore still reports 200.
    const Case cases[] = {
        {HttpRequest::Get(server.url("/ok")), HttpResultKind::Success, 200, ""},
        {HttpRequest::Get(server.url("/missing")), HttpResultKind::ProtocolError, 404, "404 Not Found"},
        {HttpRequest::Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"),
         HttpResultKind::ConnectionError, 0, "onnect"},
        {HttpRequest::GetImage(server.url("/page")), HttpResultKind::DataProcessingError, 200, "image"},
        {HttpRequest::Get(server.url("/huge")), HttpResultKind::DataProcessingError, 200, "larger than 1024"},
        {HttpRequest::Get("ftp://127.0.0.1/readme.txt"), HttpResultKind::ConnectionError, 0, "not supported"},
    };
    for (const auto& c : cases) {
        const HttpResponse r = Fetch(c.request);
        EXPECT_EQ(r.result, c.kind) << c.request.url << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.request.url;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        EXPECT_EQ(r.succeeded(), c.kind == HttpResultKind::Success);
        EXPECT_EQ(r.error.empty(), c.kind == HttpResultKind::Success) << r.error;
    }
    // The 1024-byte limit still applies here; this body has 11 bytes.
    const HttpResponse ok = Fetch(HttpRequest::Get(server.url("/ok")));
    EXPECT_EQ(ok.text, R"({"cc":"SA"})");
    EXPECT_EQ(ok.bytes().size(), ok.text.size());
    EXPECT_EQ(ok.header("content-type"), "application/json");
    EXPECT_EQ(Fetch(HttpRequest::Get(server.url("/missing"))).text, "gone");  // the error body is kept

    EXPECT_STREQ(HttpResultKindName(HttpResultKind::ConnectionError), "ConnectionError");
    EXPECT_STREQ(HttpResultKindName(HttpResultKind::ProtocolError), "ProtocolError");
    EXPECT_STREQ(HttpResultKindName(HttpResultKind::DataProcessingError), "DataProcessingError");
    EXPECT_STREQ(HttpResultKindName(HttpResultKind::Success), "Success");
}

// A real time-out on a real socket: a timing run, under the "load" label.
TEST_F(HttpClientTest, SlowAnswerIsCutByTheTimeOut) {
    // Only the presence of the variable counts, so even a value of 0 turns the test on.
    if (!std::getenv("CARGAME_REAL_TIME")) GTEST_SKIP() << "real-time run: ctest -L load";
    server.Reply("/slow", HttpTestReply::Text("late").after(3s));
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse r = Fetch(HttpRequest::Get(server.url("/slow")).set_timeouts(1s, 200ms));
    // The bound lies between the 1s limit and the server's 3s delay, so it holds only if the
    // client gave up by itself. The 5s wait in Finish is longer than both.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(r.result, HttpResultKind::ConnectionError);
    EXPECT_NE(r.error.find("imed out"), std::string::npos) << r.error;

    // The client's default is finite too.
    EXPECT_GT(client.options().totalTimeout.count(), 0);
    EXPECT_GT(client.options().connectTimeout.count(), 0);
}

TEST_F(HttpClientTest, QueryAndFormValuesArriveIntactAfterEncoding) {
    server.Reply("/echo", HttpTestReply::Text("ok"));
    // Each pair would break a careless encoder: a space, separators inside a value, multi-byte
    // UTF-8, and separators inside a name. The order matters too, since the final comparison is on
    // the whole list.
    const HttpParams params = {{"q", "hello world"},
                               {"pair", "a&b=c"},
                               {"name", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
                               {"k&=", "v"}};

    ASSERT_TRUE(Fetch(HttpRequest::Get(server.url("/echo"), params)).succeeded());
    ASSERT_TRUE(Fetch(HttpRequest::PostForm(server.url("/echo"), params)).succeeded());
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    // Encoding works byte by byte: the space becomes %20 rather than a plus sign, "a&b=c" becomes
    // a%26b%3Dc, and the first two UTF-8 bytes become %D9%85.
    EXPECT_EQ(seen[0].target,
              "/echo?q=hello%20world&pair=a%26b%3Dc&name=%D9%85%D8%B1%D8%AD%D8%A8%D8%A7&k%26%3D=v");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "q=hello%20world&pair=a%26b%3Dc&name=%D9%85%D8%B1%D8%AD%D8%A8%D8%A7&k%26%3D=v");
    EXPECT_EQ(seen[1].header("Content-Type"), "application/x-www-form-urlencoded");
    // The server fills params from the query for the GET and from the form body for the POST, so
    // one comparison covers both round trips.
    for (const auto& request : seen) EXPECT_EQ(request.params, params) << request.method;
}

TEST_F(HttpClientTest, JsonPostAndHeaders) {
    server.Handle("/api", [](const testing::HttpTestRequest& r) {
        // The body is pasted in without quotes because it is JSON already, which gives a nested
        // object under "got".
        return HttpTestReply::Json("{\"got\":" + r.body + ",\"auth\":\"" + r.header("X-Token") + "\"}", 201);
    });
    auto request = HttpRequest::PostJson(server.url("/api"), R"({"a":1})");
    // The line break in the second value would end that header and start one named Injected if it
    // were written out as it stands.
    request.AddHeader("X-Token", "t1").AddHeader("X-Bad", "x\r\nInjected: 1");
    const HttpResponse r = Fetch(request);
    EXPECT_EQ(r.result, HttpResultKind::Success);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.text, R"({"got":{"a":1},"auth":"t1"})");
    const auto seen = server.requests().at(0);
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("Injected"), "");  // a header with a line break is dropped, not split
    EXPECT_EQ(seen.header("X-Bad"), "");
    EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "unsafe request header"), 1);
}

TEST_F(HttpClientTest, LoggedAddressNeverShowsTheKey) {
    // Handlers are looked up by path without the query, so this one entry answers both requests
    // below.
    server.Reply("/json/", HttpTestReply::Text("no", 403));
    const std::string key = "0f1e2d3c-aaaa-bbbb-cccc-111122223333";
    // The key travels in two ways, as a separate parameter here and already inside the address in
    // the next request. Both must be masked in the log.
    Fetch(HttpRequest::Get(server.url("/json/"), {{"apikey", key}, {"lang", "ar"}}));
    Fetch(HttpRequest::Get(server.url("/json/?token=" + key)));
    EXPECT_EQ(server.requests().at(0).param("apikey"), key);  // the server still gets it
    EXPECT_TRUE(logs.Contains("/json/?apikey=***&lang=ar"));
    EXPECT_TRUE(logs.Contains("/json/?token=***"));
    for (const auto& e : logs.entries()) EXPECT_EQ(e.text.find(key), std::string::npos) << e.text;
}

TEST_F(HttpClientTest, CompletionRunsOnTheMainThreadOnlyWhenTheDispatcherRuns) {
    server.Reply("/ok", HttpTestReply::Text("hi"));
    bool called = false;
    bool onMain = false;
    auto handle = client.Send(HttpRequest::Get(server.url("/ok")), [&](const HttpResponse& r) {
        called = true;
        onMain = MainThread::IsMainThread();
        EXPECT_EQ(r.text, "hi");
    });
    // Holds even if the worker has already finished, because a request counts as done only after
    // the dispatcher has run.
    EXPECT_TRUE(handle.keepWaiting());
    ASSERT_TRUE(handle.WaitUntilPosted(5s));
    EXPECT_FALSE(called);  // finished on the worker, not yet delivered
    EXPECT_FALSE(handle.isDone());
    EXPECT_EQ(handle.result(), HttpResultKind::InProgress);
    // The return value is the number of callbacks run, here exactly one.
    EXPECT_EQ(MainThread::RunPending(), 1);
    EXPECT_TRUE(called);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(handle.isDone());
    EXPECT_FALSE(handle.keepWaiting());
    EXPECT_EQ(handle.status(), 200);
    EXPECT_EQ(handle.response().text, "hi");
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBack) {
    server.Reply("/slow", HttpTestReply::Text("late").after(300ms));
    server.Reply("/ok", HttpTestReply::Text("hi"));
    int calls = 0;
    // Cancelled while the server is still thinking.
    auto slow = client.Send(HttpRequest::Get(server.url("/slow")), [&](const HttpResponse&) { ++calls; });
    // Cancelling takes effect at once on the calling thread: the handle is done before any
    // dispatcher run, and its result is a connection error.
    slow.Cancel();
    EXPECT_TRUE(slow.isDone());
    EXPECT_TRUE(slow.cancelled());
    EXPECT_EQ(slow.result(), HttpResultKind::ConnectionError);
    // Cancelled after the worker finished but before the dispatcher ran.
    auto fast = client.Send(HttpRequest::Get(server.url("/ok")), [&](const HttpResponse&) { ++calls; });
    ASSERT_TRUE(fast.WaitUntilPosted(5s));
    fast.Cancel();
    MainThread::RunPending();
    EXPECT_EQ(calls, 0);
    // The body had arrived by then, but a cancelled handle does not expose it.
    EXPECT_EQ(fast.response().text, "");
    // Waits up to one second, 200 rounds of 5ms, for the worker to let go of the slow request. The
    // dispatcher run after it would deliver anything posted late.
    for (int i = 0; i < 200 && client.activeCount() > 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(client.activeCount(), 0);
    MainThread::RunPending();
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, NothingIsDeliveredToADestroyedCaller) {
    server.Reply("/ok", HttpTestReply::Text("hi"));
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    auto handle = client.Send(
        HttpRequest::Get(server.url("/ok")), [&](const HttpResponse&) { ++calls; },
        AliveWhile(std::weak_ptr<int>(owner)));
    ASSERT_TRUE(handle.WaitUntilPosted(5s));
    owner.reset();
    MainThread::RunPending();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(handle.isDone());

    // A client destroyed with requests in flight delivers nothing afterwards.
    server.Reply("/slow", HttpTestReply::Text("late").after(200ms));
    {
        // Leaving this block destroys the client with one request still waiting on the server and
        // another posted but not delivered. Neither may reach the counter.
        HttpClient shortLived;
        shortLived.Send(HttpRequest::Get(server.url("/slow")), [&](const HttpResponse&) { ++calls; });
        auto posted =
            shortLived.Send(HttpRequest::Get(server.url("/ok")), [&](const HttpResponse&) { ++calls; });
        ASSERT_TRUE(posted.WaitUntilPosted(5s));
    }
    MainThread::RunPending();
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinABound) {
    server.Reply("/old", HttpTestReply::Redirect("/new"));
    server.Reply("/new", HttpTestReply::Text("moved here"));
    server.Reply("/loop", HttpTestReply::Redirect("/loop"));
    server.Reply("/away", HttpTestReply::Redirect("ftp://127.0.0.1/readme.txt"));

    const HttpResponse moved = Fetch(HttpRequest::Get(server.url("/old")));
    EXPECT_EQ(moved.result, HttpResultKind::Success);
    EXPECT_EQ(moved.text, "moved here");

    auto loop = HttpRequest::Get(server.url("/loop"));
    // The count covers redirects, not requests, so a limit of 3 lets four requests reach the
    // server before the client gives up.
    loop.maxRedirects = 3;
    const HttpResponse looped = Fetch(loop);
    EXPECT_EQ(looped.result, HttpResultKind::ConnectionError);
    EXPECT_EQ(server.requestCount("/loop"), 4);  // the first request and three redirects

    const HttpResponse away = Fetch(HttpRequest::Get(server.url("/away")));  // http and https only
    EXPECT_EQ(away.result, HttpResultKind::ConnectionError);
    EXPECT_NE(away.error.find("not supported"), std::string::npos) << away.error;
}

TEST_F(HttpClientTest, ImageDownloadIsDecoded) {
    server.Reply("/img.png", HttpTestReply::Bytes(Png1x1(), "image/png"));
    server.Reply("/missing.png", HttpTestReply::Text("nope", 404));
    const HttpResponse r = Fetch(HttpRequest::GetImage(server.url("/img.png")));
    ASSERT_EQ(r.result, HttpResultKind::Success) << r.error;
    // Stops the test here on an empty image, since the next lines dereference it.
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.image->width, 1);
    EXPECT_EQ(r.image->height, 1);
    EXPECT_EQ(r.image->PixelAt(0, 0), 0x0A141EFFu);
    EXPECT_EQ(r.text, Png1x1());  // the raw bytes stay available for headless runs

    const HttpResponse missing = Fetch(HttpRequest::GetImage(server.url("/missing.png")));
    // "nope" is not an image either, so this result shows that the status is judged before
    // decoding is tried.
    EXPECT_EQ(missing.result, HttpResultKind::ProtocolError);
    EXPECT_FALSE(missing.image);
}

TEST_F(HttpClientTest, SharedClientCanBeReset) {
    server.Reply("/slow", HttpTestReply::Text("late").after(200ms));
    int calls = 0;
    auto handle = HttpClient::Shared().Send(HttpRequest::Get(server.url("/slow")),
                                            [&](const HttpResponse&) { ++calls; });
    // Resetting cancels what the old shared client still had in flight. The next call to Shared()
    // builds a new client, which the last line drops again so that none is left for later tests.
    HttpClient::ResetShared();
    EXPECT_TRUE(handle.cancelled());
    MainThread::RunPending();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(HttpClient::Shared().activeCount(), 0);  // a fresh one
    HttpClient::ResetShared();
}

}  // namespace
}  // namespace engine

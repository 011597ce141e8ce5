// The fluent web requests: the full address, callbacks and the awaited form.
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/game/social/SocialTest.h"

using XQ::Networking::HttpGetRequest;
using XQ::Networking::HttpPostRequest;
using engine::testing::HttpTestReply;

namespace {

// Requests are built by chained calls, sent to the local server and checked through callbacks,
// awaited results or the captured log; the address test only builds text and sends nothing.
// Answers are handled when Drain runs the main-thread dispatcher, so each sending test drains
// before it reads what came back. Pair is the small record that the typed forms read an answer
// into.
struct Pair {
    std::string a;
    static Pair FromJsonText(const std::string& text) {
        auto j = nlohmann::json::parse(text);  // throws on text that is not JSON
        // at throws when the key is missing and get throws when the value is not a string, so a
        // Pair comes back whole or not at all.
        return {j.at("a").get<std::string>()};
    }
};

}  // namespace

TEST(FullUrlTest, EncodesKeysAndValuesAndJoinsThemToTheAddress) {
    struct Case {
        const char* url;
        // A list of pairs and not a map, because the parameters must appear in the order they were
        // added: f before e in the last case.
        std::vector<std::pair<const char*, const char*>> params;
        const char* full;
    };
    // A question mark already at the end of the address is reused, not doubled, and it stays when
    // there are no parameters. Encoding works on UTF-8 bytes, so the two-byte Ö becomes %C3%96,
    // and an empty value keeps its equals sign.
    const Case cases[] = {
        {"a.b/c", {{"x", "1"}, {"y", "2"}}, "a.b/c?x=1&y=2"},
        {"a.b/c?", {{"x", "1"}, {"y", "2"}}, "a.b/c?x=1&y=2"},
        {"a.b/c", {}, "a.b/c"},
        {"a.b/c?", {}, "a.b/c?"},
        // A value cannot add or change a parameter, nor cut the address.
        {"a.b/c", {{"q", "1&admin=1"}}, "a.b/c?q=1%26admin%3D1"},
        {"a.b/c", {{"k=v", "x#y"}}, "a.b/c?k%3Dv=x%23y"},
        {"a.b/c", {{"name", "Ali Öz"}}, "a.b/c?name=Ali%20%C3%96z"},
        {"a.b/c", {{"f", "a,b"}, {"e", ""}}, "a.b/c?f=a%2Cb&e="},
    };
    for (const Case& c : cases) {
        HttpGetRequest r(c.url);
        for (auto& [k, v] : c.params) r.AddParameter(k, v);
        EXPECT_EQ(r.FullUrl(), c.full) << c.url;
    }
    EXPECT_EQ(HttpGetRequest(" a.b ").Url, " a.b ");  // the constructor keeps it as given
    EXPECT_EQ(HttpGetRequest().SetUrl(" \ta.b/c\n").Url, "a.b/c");
}

TEST_F(SocialTest, CallbacksGetTheTextOrTheError) {
    server.Reply("/ok", HttpTestReply::Text("hello"));
    server.Reply("/gone", HttpTestReply::Text("no", 404));
    std::string text, error;
    int status = 0;
    // The callbacks write to locals by reference, so Drain must run them before those locals go
    // out of scope.
    HttpGetRequest(server.url("/ok")).AddParameter("v", "a&b").Then([&](const std::string& t, int32_t s) {
        text = t;
        status = s;
    }).Send();
    HttpGetRequest(server.url("/gone")).Then([&](const std::string&, int32_t) { text = "wrong"; })
        .Catch([&](const std::string& e) { error = e; })
        .Send();
    Drain();
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(status, 200);
    // A 404 goes to Catch, with the status in its text, and not to Then.
    EXPECT_NE(error.find("404"), std::string::npos) << error;
    for (const auto& r : server.requests())  // the two may arrive in either order
        if (r.path == "/ok") {
            EXPECT_EQ(r.param("v"), "a&b");  // arrived as one value
        }
}

TEST_F(SocialTest, AwaitedAnswers) {
    server.Reply("/rec", HttpTestReply::Json(R"({"a":"b"})"));
    // This body would read as a Pair, so the missing record below shows that the status decides
    // and not the body.
    server.Reply("/gone", HttpTestReply::Json(R"({"a":"b"})", 404));
    server.Reply("/html", HttpTestReply::Text("<html>portal</html>"));
    server.Reply("/big", HttpTestReply::Json(R"({"a":")" + std::string(100, 'x') + R"("})"));
    auto ok = HttpGetRequest(server.url("/rec")).SendAsync<Pair>();
    auto gone = HttpGetRequest(server.url("/gone")).SendAsync<Pair>();
    auto html = HttpGetRequest(server.url("/html")).SendAsync<Pair>();
    // The answer is 6 bytes before the padding, 100 of padding and 2 after. A limit of 107 drops
    // it and 108 lets it through, so a length equal to the limit is allowed.
    auto big = HttpGetRequest(server.url("/big")).Limit({nullptr, std::nullopt, 107}).SendAsync<Pair>();
    auto fits = HttpGetRequest(server.url("/big")).Limit({nullptr, std::nullopt, 108}).SendAsync<Pair>();
    Drain();
    ASSERT_TRUE(ok.IsCompletedSuccessfully());
    EXPECT_EQ(ok.Result().first, 200);
    EXPECT_EQ(ok.Result().second->a, "b");
    ASSERT_TRUE(gone.IsCompletedSuccessfully());  // a failed request is a value, not a fault
    EXPECT_EQ(gone.Result().first, 404);
    EXPECT_FALSE(gone.Result().second);
    EXPECT_TRUE(html.IsFaulted());  // 200 but not readable
    ASSERT_TRUE(big.IsCompletedSuccessfully());  // 108 bytes against a limit of 107
    EXPECT_FALSE(big.Result().second);
    ASSERT_TRUE(fits.IsCompletedSuccessfully());
    EXPECT_TRUE(fits.Result().second);
}

TEST_F(SocialTest, TypedCallbacksAndFormPosts) {
    server.Reply("/rec", HttpTestReply::Json(R"({"a":"b"})"));
    server.Reply("/html", HttpTestReply::Text("<html>"));
    std::string got, error;
    HttpGetRequest(server.url("/rec")).ThenJson<Pair>([&](const Pair& p, int32_t) { got = p.a; }).Send();
    // The status here is 200, so it is reading the body that fails; the typed callback is passed
    // over and Catch gets the reason.
    HttpPostRequest(server.url("/html"))
        .ThenJson<Pair>([&](const Pair&, int32_t) { got = "wrong"; })
        .Catch([&](const std::string& e) { error = e; })
        .AddParameter("k", "1&x=2")
        .Send();
    Drain();
    EXPECT_EQ(got, "b");
    EXPECT_NE(error.find("unreadable"), std::string::npos) << error;  // reported, not thrown
    engine::testing::HttpTestRequest posted;
    for (const auto& r : server.requests())
        if (r.method == "POST") posted = r;
    EXPECT_EQ(posted.method, "POST");
    EXPECT_EQ(posted.param("k"), "1&x=2");
    // Had the ampersand gone into the form body unencoded, x would have arrived as a field of its
    // own with the value 2.
    EXPECT_EQ(posted.param("x"), "");
}

TEST_F(SocialTest, LoggedAddressesHideKeysAndAnswersAreNotLogged) {
    server.Reply("/k", HttpTestReply::Text("secret-body"));
    // A static switch that would outlive the test, so it is turned off once the answer is handled.
    // A fatal failure inside Drain returns only from Drain, so the reset still runs.
    XQ::Common::DebugLogger::ForceEnabled = true;
    HttpGetRequest(server.url("/k")).AddParameter("apikey", "0123-key").Then([](const std::string&, int32_t) {}).Send();
    Drain();
    XQ::Common::DebugLogger::ForceEnabled = false;
    // Shows that the request was logged at all, without which the two absences below would prove
    // nothing.
    EXPECT_TRUE(logs.Contains("[HttpGetRequest]: URL: "));
    EXPECT_FALSE(logs.Contains("0123-key"));
    EXPECT_FALSE(logs.Contains("secret-body"));
}

/*
 * Runs a real HTTP server on a loopback port, with replies scripted per path. Every request passes
 * through Serve, which records it, looks up the handler for its path, waits out any delay and
 * writes the reply. Serve runs on the server's threads while tests add handlers and read the
 * record, so one mutex guards the shared state. Stop wakes delayed replies before it joins the
 * listener thread.
 */
#include "tests/engine/http/HttpTestServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace engine::testing {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    // The size check comes first because std::equal takes no end for the second range. The casts
    // matter since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns the first match. A missing name and an empty value both give an empty string.
std::string Find(const HttpParams& list, std::string_view name, bool anyCase) {
    for (const auto& [key, value] : list)
        if (anyCase ? SameText(key, name) : key == name) return value;
    return {};
}

// Splits first and decodes afterwards, so an encoded separator stays inside its value:
// "pair=a%26b%3Dc" gives "pair" and "a&b=c". Order and duplicates are kept, empty pieces are
// skipped, and a piece without "=" gets an empty value.
void AddPairs(std::string_view text, HttpParams& out) {
    size_t pos = 0;
    while (pos < text.size()) {
        auto amp = text.find('&', pos);
        if (amp == std::string_view::npos) amp = text.size();
        const auto pair = text.substr(pos, amp - pos);
        const auto eq = pair.find('=');
        if (!pair.empty())
            out.emplace_back(UrlDecode(pair.substr(0, eq)),
                             eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1)));
        pos = amp + 1;
    }
}

}  // namespace

HttpTestReply HttpTestReply::Text(std::string body, int status) {
    HttpTestReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpTestReply HttpTestReply::Json(std::string body, int status) {
    HttpTestReply r = Text(std::move(body), status);
    r.contentType = "application/json";
    return r;
}

HttpTestReply HttpTestReply::Bytes(std::string body, std::string contentType, int status) {
    HttpTestReply r = Text(std::move(body), status);
    r.contentType = std::move(contentType);
    return r;
}

HttpTestReply HttpTestReply::Redirect(std::string location, int status) {
    HttpTestReply r = Text("", status);
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

std::string HttpTestRequest::param(std::string_view name) const {
    return Find(params, name, false);
}
std::string HttpTestRequest::header(std::string_view name) const {
    return Find(headers, name, true);
}

struct HttpTestServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards stopping, handlers and requests. The port needs no lock, as it is set before the
    // thread starts.
    mutable std::mutex mutex;
    std::condition_variable stopCv;
    bool stopping = false;
    std::map<std::string, Handler, std::less<>> handlers;
    std::vector<HttpTestRequest> requests;

    void Serve(const httplib::Request& req, httplib::Response& res) {
        HttpTestRequest seen;
        seen.method = req.method;
        seen.path = req.path;
        seen.target = req.target;
        seen.body = req.body;
        // Parsed here rather than taken from the server, which sorts them by name.
        if (const auto q = req.target.find('?'); q != std::string::npos)
            AddPairs(req.target.substr(q + 1), seen.params);
        // A prefix test, so a charset after the type is accepted too.
        if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            AddPairs(req.body, seen.params);
        for (const auto& [key, value] : req.headers) seen.headers.emplace_back(key, value);

        Handler handler;
        {
            std::lock_guard lock(mutex);
            // Recorded before the reply is made, so a request the client later gives up on still
            // counts.
            requests.push_back(seen);
            if (auto it = handlers.find(req.path); it != handlers.end()) handler = it->second;
        }
        // The handler was copied under the lock and is called outside it, so a slow one does not
        // block other requests, and it may itself use the server's methods.
        HttpTestReply reply = handler ? handler(seen) : HttpTestReply::Text("not scripted", 404);
        if (reply.delay.count() > 0) {
            std::unique_lock lock(mutex);
            // A stop ends the delay early, and the scripted reply is then not written.
            if (stopCv.wait_for(lock, reply.delay, [&] { return stopping; })) return;
        }
        res.status = reply.status;
        for (const auto& [key, value] : reply.headers) res.set_header(key, value);
        res.set_content(reply.body, reply.contentType);
    }
};

HttpTestServer::HttpTestServer() : impl_(std::make_unique<Impl>()) {
    auto& server = impl_->server;
    // One request per connection, short socket waits: stopping never waits on an idle client.
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(1, 0);
    server.set_write_timeout(1, 0);
    // Captures the raw pointer, which stays valid because the destructor joins the listener before
    // Impl is freed.
    auto serve = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        impl->Serve(req, res);
    };
    server.Get(".*", serve);
    server.Post(".*", serve);
    server.Put(".*", serve);
    server.Delete(".*", serve);
    server.Patch(".*", serve);
    // Binding happens before the thread starts, so the port is known, and a failure is thrown to
    // the caller.
    impl_->port = server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("test HTTP server: no free loopback port");
    impl_->thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() does nothing until the listener runs: a Stop() that came first would hang the join.
    while (!server.is_running()) std::this_thread::yield();
}

HttpTestServer::~HttpTestServer() {
    Stop();
}

void HttpTestServer::Stop() {
    {
        // Setting the flag under the mutex means a delayed reply cannot miss the wake-up between
        // its check and its wait. A second call is harmless, since the thread is no longer
        // joinable.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopCv.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int HttpTestServer::port() const {
    return impl_->port;
}

std::string HttpTestServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

void HttpTestServer::Reply(std::string path, HttpTestReply reply) {
    Handle(std::move(path), [reply = std::move(reply)](const HttpTestRequest&) { return reply; });
}

void HttpTestServer::ReplySequence(std::string path, std::vector<HttpTestReply> replies) {
    // Without at least one entry, size() - 1 below would wrap around.
    if (replies.empty()) replies.push_back(HttpTestReply::Text("not scripted", 404));
    // Serve copies the handler for each request, so the position and its mutex are shared between
    // copies; otherwise each request would start at the first reply.
    auto shared = std::make_shared<std::vector<HttpTestReply>>(std::move(replies));
    auto next = std::make_shared<size_t>(0);
    auto mutex = std::make_shared<std::mutex>();
    Handle(std::move(path), [shared, next, mutex](const HttpTestRequest&) {
        std::lock_guard lock(*mutex);
        // The last reply repeats: with two scripted, the requests get entries 0, 1, 1 and so on.
        const size_t i = std::min(*next, shared->size() - 1);
        ++*next;
        return (*shared)[i];
    });
}

void HttpTestServer::Handle(std::string path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // A later handler for the same path replaces the earlier one.
    impl_->handlers[std::move(path)] = std::move(handler);
}

std::vector<HttpTestRequest> HttpTestServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

int HttpTestServer::requestCount(std::string_view path) const {
    std::lock_guard lock(impl_->mutex);
    // Compares the path without its query.
    return static_cast<int>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                          [&](const HttpTestRequest& r) { return r.path == path; }));
}

void HttpTestServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

}  // namespace engine::testing

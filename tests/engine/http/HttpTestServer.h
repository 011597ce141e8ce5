#pragma once
// A local HTTP server for tests: listens on a free loopback port inside the test process and
// answers each path with scripted replies (status, body, headers, delay). Every request it
// receives is recorded. Bound to 127.0.0.1 only.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http/UrlEncoding.h"

namespace engine::testing {

struct HttpTestReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    HttpParams headers;
    std::chrono::milliseconds delay{0};  // wait before answering (cut short when the server stops)

    static HttpTestReply Text(std::string body, int status = 200);
    static HttpTestReply Json(std::string body, int status = 200);
    static HttpTestReply Bytes(std::string body, std::string contentType, int status = 200);
    static HttpTestReply Redirect(std::string location, int status = 302);
    HttpTestReply& after(std::chrono::milliseconds wait) {
        delay = wait;
        return *this;
    }
};

struct HttpTestRequest {
    std::string method;
    std::string path;    // decoded, without the query
    std::string target;  // as sent on the request line, query included and still encoded
    std::string body;
    HttpParams params;  // decoded query and url-encoded form fields, in order
    HttpParams headers;

    // The first value of that parameter / header, or empty.
    std::string param(std::string_view name) const;
    std::string header(std::string_view name) const;
};

class HttpTestServer {
public:
    using Handler = std::function<HttpTestReply(const HttpTestRequest&)>;

    // Starts listening at once; throws std::runtime_error when no port could be bound.
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" + path.
    std::string url(std::string_view path = "/") const;

    // Every request to `path` (any method) gets this reply.
    void Reply(std::string path, HttpTestReply reply);
    // Successive requests to `path` get these replies in turn; the last one repeats.
    void ReplySequence(std::string path, std::vector<HttpTestReply> replies);
    // Computes the reply from the request (runs on a server thread).
    void Handle(std::string path, Handler handler);
    // Paths with no script answer 404 "not scripted".

    std::vector<HttpTestRequest> requests() const;
    int requestCount(std::string_view path) const;
    void ClearRequests();

    // Stops listening and wakes delayed replies; also done by the destructor.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::testing

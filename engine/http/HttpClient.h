#pragma once
// The HTTP client: requests run on one worker thread (libcurl), and each result is handed to
// the main thread through MainThread::Post, so callbacks run during the frame loop's dispatch.
// Every request has a finite connect and total time-out, follows a bounded number of
// redirects over http/https only, and verifies TLS against the system's certificates.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpRequestHandle.h"
#include "engine/http/HttpResponse.h"

namespace engine {

class HttpClient {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout{10'000};
        std::chrono::milliseconds totalTimeout{15'000};
        int maxRedirects = 5;
        // Answers larger than this are cut and reported as a data-processing error.
        std::size_t maxBodyBytes = 32u << 20;
        std::string userAgent;  // none sent when empty
    };

    HttpClient();
    explicit HttpClient(Options options);
    // Stops the worker; requests still running are cancelled and never call back.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request. `onDone` runs on the main thread with the result unless the request
    // was cancelled first or `alive` (when given) says the caller is gone. Any thread.
    HttpRequestHandle Send(HttpRequest request, HttpCallback onDone = {}, AliveCheck alive = {});

    // Cancels every request in flight (main thread).
    void CancelAll();
    // Requests sent and not yet handed to the dispatcher.
    int activeCount() const;

    Options options() const;
    // Applies to requests sent afterwards.
    void set_options(Options options);

    // The process-wide client, created on first use.
    static HttpClient& Shared();
    // Destroys the process-wide client (cancelling its requests); the next Shared() makes a new one.
    static void ResetShared();

private:
    std::shared_ptr<detail::HttpClientCore> core_;
};

}  // namespace engine

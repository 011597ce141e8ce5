#pragma once
// The caller's view of a request in flight: poll it from a timed routine (keepWaiting), read
// the result once done, or cancel it. Copies share the same request.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

namespace engine {

using HttpCallback = std::function<void(const HttpResponse&)>;
// Asked on the main thread just before a result is delivered; false drops the delivery (the
// caller is gone).
using AliveCheck = std::function<bool()>;

// An AliveCheck that holds while the object behind `owner` exists.
template <class T>
AliveCheck AliveWhile(std::weak_ptr<T> owner) {
    return [owner = std::move(owner)] { return !owner.expired(); };
}

namespace detail {
struct HttpClientCore;
// Shared by the handle, the worker and the posted delivery.
struct HttpRequestState {
    HttpRequest request;
    HttpCallback callback;  // main thread only
    AliveCheck alive;       // main thread only
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    HttpResponse response;  // written on the main thread only
    std::weak_ptr<HttpClientCore> client;

    std::mutex postedMutex;
    std::condition_variable postedCv;
    bool posted = false;
};
// Wakes the client's worker so it drops cancelled transfers at once.
void WakeClient(HttpClientCore& client);
}  // namespace detail

class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    explicit HttpRequestHandle(std::shared_ptr<detail::HttpRequestState> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    // True once the result was delivered on the main thread (after the callback's turn) or the
    // request was cancelled. An empty handle counts as done.
    bool isDone() const { return !state_ || state_->done.load(); }
    // For the engine's timed routines: wait while this is true.
    bool keepWaiting() const { return !isDone(); }
    // InProgress until done. Read on the main thread.
    const HttpResponse& response() const;
    HttpResultKind result() const { return response().result; }
    long status() const { return response().status; }
    const std::string& url() const;

    // Stops the request; its callback is never called afterwards. The handle then reads as done
    // with a ConnectionError "Request aborted". Call on the main thread; no effect once done.
    void Cancel();
    bool cancelled() const { return state_ && state_->cancelled.load(); }

    // Blocks until the worker has handed the result to the main-thread dispatcher (it still
    // runs only on the next MainThread::RunPending). For tools and tests; false on time-out.
    bool WaitUntilPosted(std::chrono::milliseconds timeout) const;

private:
    std::shared_ptr<detail::HttpRequestState> state_;
};

}  // namespace engine

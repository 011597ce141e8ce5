/*
 * Gives the caller access to the request state that copies of a handle share. An empty handle has
 * no state and reads static empty objects instead, so the accessors can still return references.
 */
#include "engine/http/HttpRequestHandle.h"

namespace engine {

namespace {
const HttpResponse& EmptyResponse() {
    static const HttpResponse empty;
    return empty;
}
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}
}  // namespace

const HttpResponse& HttpRequestHandle::response() const {
    return state_ ? state_->response : EmptyResponse();
}

const std::string& HttpRequestHandle::url() const {
    return state_ ? state_->request.url : EmptyText();
}

void HttpRequestHandle::Cancel() {
    if (!state_ || state_->done.load()) return;
    state_->cancelled = true;
    state_->callback = nullptr;
    state_->alive = nullptr;
    state_->response = HttpResponse{};
    state_->response.result = HttpResultKind::ConnectionError;
    state_->response.error = "Request aborted";
    // Set after the aborted response is filled in, so that whoever sees done also finds the final
    // result.
    state_->done = true;
    if (auto client = state_->client.lock()) detail::WakeClient(*client);
}

bool HttpRequestHandle::WaitUntilPosted(std::chrono::milliseconds timeout) const {
    if (!state_) return true;
    std::unique_lock lock(state_->postedMutex);
    // The predicate is tested before sleeping, so a result posted earlier returns true at once,
    // even with a zero time-out.
    return state_->postedCv.wait_for(lock, timeout,
                                     [&] { return state_->posted || state_->cancelled.load(); });
}

}  // namespace engine

#pragma once
// A web request as an awaitable task: the task completes on the main thread with the response,
// whatever its result kind (a refused connection or an HTTP error is a response to read, not an
// error); cancelling the task cancels the request.
//
//   engine::HttpResponse r = co_await engine::SendAsync(engine::HttpRequest::Get(url));
//
// Header only: callers link engine_core for the task type.
#include "engine/core/Task.h"
#include "engine/http/HttpClient.h"

namespace engine {

// `handleOut`, when given, receives the request's handle (to wait for the worker in tests).
inline Task<HttpResponse> SendAsync(HttpRequest request, HttpClient& client = HttpClient::Shared(),
                                    HttpRequestHandle* handleOut = nullptr) {
    Task<HttpResponse> task;
    HttpRequestHandle handle =
        client.Send(std::move(request), [task](const HttpResponse& r) { task.SetResult(r); });
    if (handleOut) *handleOut = handle;
    task.ContinueWith([handle](const Task<HttpResponse>& t) mutable {
        if (t.IsCanceled()) handle.Cancel();
    });
    return task;
}

}  // namespace engine

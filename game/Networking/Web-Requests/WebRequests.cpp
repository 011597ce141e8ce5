/*
 * Sends GET and POST requests and brings their answers back in one of two ways. Both kinds go
 * through Run, which applies the limits, picks the client, sends, and reports the handle to the
 * observer. The answer passes CheckSize first; then Deliver calls the success or failure callback,
 * or SendRawAsync completes its task with a RawAnswer. The logger and the observer are shared by
 * all requests.
 */
#include "game/Networking/Web-Requests/WebRequests.h"

#include <memory>

#include "engine/http/UrlEncoding.h"
#include "game/Common/Util/PerRun.h"

namespace XQ::Networking {

namespace {

// Empty until SetSentObserver is called, and Notify tests for that.
NetworkingMan::SentObserver& Observer() {
    static Common::PerRun<NetworkingMan::SentObserver> observer;
    return observer.get();
}

// Keeps the order in which the dictionary iterates, so the query or form lists its pairs in that
// order.
engine::HttpParams ToParams(const Common::StringKeyValueDict& dict) {
    engine::HttpParams params;
    params.reserve(dict.List.size());
    for (const auto& e : dict) params.emplace_back(e.Key, e.Value);
    return params;
}

// Applies the caller's limits to the request; the size limit is checked on the answer too, so
// it holds whatever client runs the request.
void ApplyLimits(engine::HttpRequest& request, const RequestLimits& limits) {
    // A limit of zero means not set and leaves the request's own timeout in place.
    if (limits.totalTimeout) request.totalTimeout = limits.totalTimeout;
}
engine::HttpResponse CheckSize(engine::HttpResponse response, const RequestLimits& limits) {
    // Zero means no limit, and a body of exactly the limit passes: with maxBytes 1000, 1000 bytes
    // go through, while 1001 turn the answer into an error with empty text. The status is left as
    // received.
    if (limits.maxBytes && response.text.size() > limits.maxBytes) {
        response.result = engine::HttpResultKind::DataProcessingError;
        response.error = "answer larger than " + std::to_string(limits.maxBytes) + " bytes";
        response.text.clear();
    }
    return response;
}

// Sends on the client and hands the (size-checked) answer to `done` on the main thread.
void Run(const char* tag, engine::HttpRequest request, const RequestLimits& limits,
         std::function<void(const engine::HttpResponse&)> done) {
    const auto& log = NetworkingMan::DebugLogger();
    // Secrets are masked before the address reaches the log; keep any new log of the URL behind
    // the same call.
    log.Log(std::string(tag) + "URL: " + engine::MaskSecrets(request.url));
    log.Log(std::string(tag) + "Sending request...");
    ApplyLimits(request, limits);
    engine::HttpClient& client = limits.client ? *limits.client : engine::HttpClient::Shared();
    // The limits and the callback are captured by value, because the answer can arrive after Run
    // and its caller have returned.
    auto handle = client.Send(std::move(request), [limits, done = std::move(done)](const engine::HttpResponse& r) {
        done(CheckSize(r, limits));
    });
    NetworkingMan::Notify(handle);
}

// The callback-style delivery shared by GET and POST.
void Deliver(const char* tag, const engine::HttpResponse& r, const RequestResult& onComplete,
             const RequestError& onFailed) {
    const auto& log = NetworkingMan::DebugLogger();
    if (!r.succeeded()) {
        log.Log(std::string(tag) + "Network error occurred while sending request: " + r.error +
                ", result:" + engine::HttpResultKindName(r.result));
        // Either callback may be empty, and its outcome is then just logged.
        if (onFailed) onFailed(r.error);
        return;
    }
    log.Log(std::string(tag) + "Request completed successfully, response: " + std::to_string(r.status) +
            ", result:" + engine::HttpResultKindName(r.result));
    if (!onComplete) return;
    // onComplete may throw UnreadableAnswer when it cannot use the text; that is reported through
    // onFailed, so a completed request can still end as a failure. Other exceptions are not caught
    // here.
    try {
        onComplete(r.text, static_cast<int32_t>(r.status));
    } catch (const detail::UnreadableAnswer& e) {
        log.LogError(std::string(tag) + e.what());
        if (onFailed) onFailed(e.what());
    }
}

}  // namespace

std::string detail::Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Text of nothing but whitespace gives an empty string; without this return, substr would
    // throw on npos.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    // For a space, a tab, "ab c" and a newline, first is 2 and last is 5, so 4 characters are
    // kept, the inner space included.
    return std::string(text.substr(first, last - first + 1));
}

const Common::DebugLogger& NetworkingMan::DebugLogger() {
    static const Common::DebugLogger logger("", Common::DebugLogger::LoggingLevel::ErrorsOnly, true);
    return logger;
}
// Passing an empty observer turns the reporting off, as ResetStatics does.
void NetworkingMan::SetSentObserver(SentObserver observer) {
    Observer() = std::move(observer);
}
void NetworkingMan::Notify(const engine::HttpRequestHandle& handle) {
    if (auto& o = Observer()) o(handle);
}
void NetworkingMan::ResetStatics() {
    Observer() = nullptr;
}

// ---- GET ---------------------------------------------------------------------------------

std::string HttpGetRequest::FullUrl() const {
    // Without parameters the address is sent unchanged, with no "?" added.
    if (Parameters.List.empty()) return Url;
    // Directly after a trailing "?", otherwise after a new "?"; every key and value encoded.
    const bool open = !Url.empty() && Url.back() == '?';
    return Url + (open ? "" : "?") + engine::BuildQuery(ToParams(Parameters));
}

// The callbacks are copied into the handler, so it does not depend on this request object when the
// answer comes.
void HttpGetRequest::Send() {
    Run("[HttpGetRequest]: ", engine::HttpRequest::Get(FullUrl()), limits_,
        [onComplete = onComplete, onFailed = onFailed](const engine::HttpResponse& r) {
            Deliver("[HttpGetRequest]: ", r, onComplete, onFailed);
        });
}

// The task is returned pending and completed by the handler on success and failure alike. A
// failure is therefore read from succeeded and error, not from a task left waiting; status is
// filled in both cases.
AsyncTask<RawAnswer> HttpGetRequest::SendRawAsync() {
    auto task = AsyncTask<RawAnswer>::Pending();
    Run("[HttpGetRequest]: ", engine::HttpRequest::Get(FullUrl()), limits_, [task](const engine::HttpResponse& r) {
        const auto& log = NetworkingMan::DebugLogger();
        RawAnswer a;
        a.status = static_cast<int32_t>(r.status);
        a.succeeded = r.succeeded();
        if (a.succeeded) {
            log.Log("[HttpGetRequest]: Request completed successfully, response: " + std::to_string(r.status));
            a.text = r.text;
        } else {
            log.Log("[HttpGetRequest]: Network error occurred while sending request: " + r.error +
                    ", result:" + engine::HttpResultKindName(r.result));
            a.error = r.error;
        }
        task.SetResult(std::move(a));
    });
    return task;
}

// ---- POST --------------------------------------------------------------------------------

void HttpPostRequest::Send() {
    // The parameters travel as form fields, so Url is used as it stands, unlike in a GET.
    Run("[HttpPostRequest]: ", engine::HttpRequest::PostForm(Url, ToParams(Parameters)), limits_,
        [onComplete = onComplete, onFailed = onFailed](const engine::HttpResponse& r) {
            Deliver("[HttpPostRequest]: ", r, onComplete, onFailed);
        });
}

}  // namespace XQ::Networking

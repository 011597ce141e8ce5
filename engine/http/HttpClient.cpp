/*
 * Runs HTTP transfers on one worker thread with libcurl's multi interface and hands the results to
 * the main thread. Send queues a request under the mutex and wakes the worker; Run picks it up,
 * Start configures it, the libcurl callbacks fill its response, and Finish classifies the outcome
 * and posts Deliver. Cancellation is a flag on the request that each stage checks. Shutdown stops
 * and joins the worker before the multi handle is freed, because the worker uses that handle
 * without a lock.
 */
#include "engine/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace engine {

namespace detail {

// One transfer on the worker thread.
struct HttpTransfer {
    // Lives on the heap at a fixed address, because libcurl holds raw pointers to it and to its
    // error buffer.
    std::shared_ptr<HttpRequestState> state;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    std::string statusLine;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::size_t maxBody = 0;
    bool tooLarge = false;

    // The easy handle goes first, since it still refers to the header list. It must already be out
    // of the multi handle.
    ~HttpTransfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }
};

// State shared by the client, its worker and request handles. `mutex` covers options, queues and
// the stop flag.
struct HttpClientCore {
    mutable std::mutex mutex;
    HttpClient::Options options;
    std::vector<std::shared_ptr<HttpRequestState>> incoming;
    // Weak, so tracking a request does not keep it in memory.
    std::vector<std::weak_ptr<HttpRequestState>> live;  // for CancelAll and shutdown
    bool stopping = false;
    // Raised once per queued request in Send and lowered once on whichever path ends it: Finish,
    // cancellation before the start, or shutdown.
    std::atomic<int> active{0};

    std::mutex multiMutex;  // guards the handle's lifetime against late wake-ups from handles
    CURLM* multi = nullptr;
    std::thread worker;
    std::vector<std::unique_ptr<HttpTransfer>> transfers;  // worker only

    void Run();
    void Start(const std::shared_ptr<HttpRequestState>& state);
    void Finish(HttpTransfer& transfer, CURLcode code);
    void Wake() {
        std::lock_guard lock(multiMutex);
        // Null once the client has shut down, which turns a late wake-up into nothing.
        if (multi) curl_multi_wakeup(multi);
    }
};

void WakeClient(HttpClientCore& client) {
    client.Wake();
}

namespace {

std::once_flag g_curlInit;

// Names must be visible ASCII without a colon. A line break in a value would start a new header
// line, so such values are refused.
bool HeaderIsSafe(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == ':') return false;
    }
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Returning fewer bytes than offered makes libcurl abort. With a limit of 100 and 90 held, a chunk
// of 10 fits and one of 20 sets `tooLarge`, which lets Finish tell this abort from other write
// errors.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    const size_t n = size * count;
    if (t->state->cancelled.load()) return 0;
    if (t->response.text.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // aborts the transfer with a write error
    }
    t->response.text.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or an interim 100): start its headers afresh.
        t->statusLine = Trim(line);
        t->response.headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Splits at the first colon, so "X-Time: 10:30" keeps 10:30 whole. Repeated headers stay
        // separate entries, and the blank closing line has no colon and is skipped.
        t->response.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return n;
}

// A nonzero answer aborts the transfer, which covers cancellation while no body data is arriving.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<HttpTransfer*>(user)->state->cancelled.load() ? 1 : 0;
}

// Runs on the main thread. Checks cancellation again because the request may have been cancelled
// while this call waited in the queue.
void Deliver(const std::shared_ptr<HttpRequestState>& state, HttpResponse response) {
    if (state->cancelled.load()) return;
    state->response = std::move(response);
    state->done = true;
    // Moved out before the call, so whatever the callback captured is released when this function
    // returns.
    HttpCallback callback = std::move(state->callback);
    state->callback = nullptr;
    AliveCheck alive = std::move(state->alive);
    state->alive = nullptr;
    // When the caller is gone the response is still stored and `done` set, but the callback is
    // dropped.
    if (alive && !alive()) return;
    if (callback) callback(state->response);
}

}  // namespace

// Worker thread only. Every failure goes through Finish, so the caller still gets an answer and
// the count is lowered.
void HttpClientCore::Start(const std::shared_ptr<HttpRequestState>& state) {
    auto t = std::make_unique<HttpTransfer>();
    t->state = state;
    const HttpRequest& r = state->request;
    HttpClient::Options opts;
    {
        std::lock_guard lock(mutex);
        // A copy, so set_options can run meanwhile. Options count from when a transfer starts, not
        // from when it was sent.
        opts = options;
    }
    t->maxBody = opts.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
        t->response.error = "could not create a transfer";
        Finish(*t, CURLE_OUT_OF_MEMORY);
        return;
    }
    CURL* e = t->easy;
    // At least 1 ms, because libcurl reads 0 as its own default here and as no limit for the total
    // time.
    const auto connectMs =
        std::max<long>(1, static_cast<long>(r.connectTimeout.value_or(opts.connectTimeout).count()));
    const auto totalMs =
        std::max<long>(1, static_cast<long>(r.totalTimeout.value_or(opts.totalTimeout).count()));
    // Negative values become 0, which turns redirects off; libcurl would take -1 as unlimited.
    const long redirects = std::max(0, r.maxRedirects.value_or(opts.maxRedirects));

    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // Keeps libcurl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Set separately so a redirect cannot lead to another scheme either.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, redirects > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, redirects);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // Rejects a body whose announced size is too big before it downloads; OnBody catches those
    // with no announced size.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBody));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    // Without this libcurl does not call OnProgress.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (!opts.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, opts.userAgent.c_str());

    switch (r.method) {
        case HttpMethod::Get:
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            break;
        case HttpMethod::Head:
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
            break;
        case HttpMethod::Post:
        case HttpMethod::Put:
        case HttpMethod::Delete:
            // Put and Delete reuse the post body path under another method name. With an empty
            // body they send just the method.
            if (r.method != HttpMethod::Post)
                curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, HttpMethodName(r.method));
            if (r.method == HttpMethod::Post || !r.body.empty()) {
                // The size must be set before the body is copied; otherwise libcurl measures it as
                // a C string and cuts it at the first zero byte.
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
            }
            break;
    }

    auto addHeader = [&](const std::string& line) {
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    };
    if (!r.contentType.empty() && HeaderIsSafe("Content-Type", r.contentType))
        addHeader("Content-Type: " + r.contentType);
    addHeader("Expect:");  // no 100-continue round trip before bodies
    for (const auto& [name, value] : r.headers) {
        if (!HeaderIsSafe(name, value)) {
            Log::Warning("[Http] dropped an unsafe request header for " + MaskSecrets(r.url));
            continue;
        }
        addHeader(name + ": " + value);
    }
    // libcurl keeps this pointer without copying the list, so the transfer holds it until the end.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        Finish(*t, CURLE_FAILED_INIT);
        return;
    }
    // Moves only the pointer, so the addresses given to libcurl stay valid as the vector grows.
    transfers.push_back(std::move(t));
}

// Ends a transfer that is not, or no longer, in the multi handle. It may move the response out and
// lowers the count, so call it once and then drop the transfer.
void HttpClientCore::Finish(HttpTransfer& t, CURLcode code) {
    const auto& state = t.state;
    const HttpRequest& r = state->request;
    const std::string shownUrl = MaskSecrets(r.url);
    const std::string method = HttpMethodName(r.method);
    HttpResponse& resp = t.response;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &resp.status);

    // A cancelled request is logged and counted off, but nothing is posted, so its callback does
    // not run.
    if (state->cancelled.load()) {
        Log::Info("[Http] " + method + " " + shownUrl + " cancelled");
        active.fetch_sub(1);
        return;
    }
    if (code == CURLE_OK) {
        // A 404 arrives here as a completed transfer. It is reported as an error with the status
        // line as text, and the body stays readable.
        if (resp.status >= 400) {
            resp.result = HttpResultKind::ProtocolError;
            resp.error = !t.statusLine.empty() ? t.statusLine : "HTTP error " + std::to_string(resp.status);
        } else if (r.decodeImage) {
            std::string why;
            // Decoded here on the worker, so a large image does not hold up a frame.
            resp.image = Rgba8Image::Decode(resp.bytes(), &why);
            resp.result = resp.image ? HttpResultKind::Success : HttpResultKind::DataProcessingError;
            if (!resp.image) resp.error = why;
        } else {
            resp.result = HttpResultKind::Success;
        }
    } else if ((code == CURLE_WRITE_ERROR && t.tooLarge) || code == CURLE_FILESIZE_EXCEEDED) {
        resp.result = HttpResultKind::DataProcessingError;
        resp.error = "response larger than " + std::to_string(t.maxBody) + " bytes";
        // Drops the partial body so it cannot be mistaken for a full one.
        resp.text.clear();
    } else {
        resp.result = HttpResultKind::ConnectionError;
        // The buffer holds the more specific message when libcurl wrote one.
        resp.error = t.errorBuffer[0] ? Trim(t.errorBuffer) : std::string(curl_easy_strerror(code));
    }

    if (resp.succeeded())
        Log::Info("[Http] " + method + " " + shownUrl + " -> " + std::to_string(resp.status) + " " +
                  HttpResultKindName(resp.result));
    else
        Log::Warning("[Http] " + method + " " + shownUrl + " failed: " + HttpResultKindName(resp.result) +
                     ", " + resp.error);

    // Posted before `posted` is set, so a thread that sees the flag knows the delivery is already
    // queued. The response is moved away here, which is why logging comes first.
    MainThread::Post([state, response = std::move(resp)]() mutable { Deliver(state, std::move(response)); });
    {
        // Changing the flag under the lock keeps a waiter from missing the notify between its
        // check and its sleep.
        std::lock_guard lock(state->postedMutex);
        state->posted = true;
    }
    state->postedCv.notify_all();
    active.fetch_sub(1);
}

void HttpClientCore::Run() {
    for (;;) {
        std::vector<std::shared_ptr<HttpRequestState>> fresh;
        bool stop;
        {
            std::lock_guard lock(mutex);
            // Takes the whole queue in one swap, so the lock is not held during the slower setup.
            fresh.swap(incoming);
            stop = stopping;
        }
        if (stop) {
            // Shutdown ends transfers without delivering a response. Each handle leaves the multi
            // handle before its destructor frees it.
            for (auto& t : transfers) {
                curl_multi_remove_handle(multi, t->easy);
                active.fetch_sub(1);
            }
            transfers.clear();
            // Requests taken from the queue but not started were counted too.
            active.fetch_sub(static_cast<int>(fresh.size()));
            return;
        }
        for (auto& s : fresh) {
            if (s->cancelled.load()) {
                active.fetch_sub(1);
                continue;
            }
            Start(s);
        }

        // Drop transfers cancelled since the last round.
        for (auto it = transfers.begin(); it != transfers.end();) {
            if ((*it)->state->cancelled.load()) {
                curl_multi_remove_handle(multi, (*it)->easy);
                // With the cancelled flag set, Finish just logs and lowers the count.
                Finish(**it, CURLE_ABORTED_BY_CALLBACK);
                it = transfers.erase(it);
            } else {
                ++it;
            }
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Copied out first, because removing the handle invalidates the message.
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it =
                std::find_if(transfers.begin(), transfers.end(), [&](auto& t) { return t->easy == easy; });
            if (it == transfers.end()) continue;
            curl_multi_remove_handle(multi, easy);
            Finish(**it, code);
            transfers.erase(it);
        }
        // Sleeps until there is socket activity, a wake-up or a second has passed. A wake-up sent
        // just before this call is remembered, so a request queued meanwhile does not wait the
        // full second.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace detail

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : core_(std::make_shared<detail::HttpClientCore>()) {
    // libcurl's global setup runs once for the process, however many clients are made.
    std::call_once(detail::g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    core_->options = std::move(options);
    core_->multi = curl_multi_init();
    if (!core_->multi) {
        Log::Error("[Http] could not start the HTTP client");
        // Leaves no worker behind; Send sees the null handle and answers with an error.
        return;
    }
    // The raw pointer is enough, since the destructor joins the thread before letting go of the
    // core.
    core_->worker = std::thread([core = core_.get()] { core->Run(); });
}

HttpClient::~HttpClient() {
    CancelAll();
    {
        std::lock_guard lock(core_->mutex);
        // Set before the wake-up, so the woken worker finds it on its next round.
        core_->stopping = true;
    }
    core_->Wake();
    if (core_->worker.joinable()) core_->worker.join();
    // The join has ended the worker's use of the handle; the lock keeps out a Wake from a request
    // handle during cleanup.
    std::lock_guard lock(core_->multiMutex);
    if (core_->multi) curl_multi_cleanup(core_->multi);
    core_->multi = nullptr;
}

HttpRequestHandle HttpClient::Send(HttpRequest request, HttpCallback onDone, AliveCheck alive) {
    auto state = std::make_shared<detail::HttpRequestState>();
    state->request = std::move(request);
    state->callback = std::move(onDone);
    state->alive = std::move(alive);
    state->client = core_;
    HttpRequestHandle handle(state);
    if (!core_->multi) {
        HttpResponse failed;
        failed.result = HttpResultKind::ConnectionError;
        failed.error = "HTTP client is not available";
        // Posted instead of called directly, so the callback does not run inside Send.
        MainThread::Post([state, failed] { detail::Deliver(state, failed); });
        return handle;
    }
    {
        std::lock_guard lock(core_->mutex);
        // Prunes finished requests here, which keeps the list from growing for the life of the
        // client.
        std::erase_if(core_->live, [](const auto& w) { return w.expired(); });
        core_->live.push_back(state);
        core_->incoming.push_back(state);
        // Counted under the same lock as the queueing, so the worker cannot lower the count before
        // it was raised.
        core_->active.fetch_add(1);
    }
    core_->Wake();
    return handle;
}

void HttpClient::CancelAll() {
    std::vector<std::weak_ptr<detail::HttpRequestState>> live;
    {
        std::lock_guard lock(core_->mutex);
        // Empties the list under the lock and cancels outside it. Requests sent after the swap are
        // not touched.
        live.swap(core_->live);
    }
    for (auto& weak : live)
        if (auto state = weak.lock()) HttpRequestHandle(state).Cancel();
}

// Includes requests still waiting in the queue.
int HttpClient::activeCount() const {
    return core_->active.load();
}

HttpClient::Options HttpClient::options() const {
    std::lock_guard lock(core_->mutex);
    return core_->options;
}

void HttpClient::set_options(Options options) {
    std::lock_guard lock(core_->mutex);
    core_->options = std::move(options);
}

namespace {
std::mutex g_sharedMutex;
std::unique_ptr<HttpClient> g_shared;
}  // namespace

HttpClient& HttpClient::Shared() {
    std::lock_guard lock(g_sharedMutex);
    // Created on first use, and again on the next use after ResetShared.
    if (!g_shared) g_shared = std::make_unique<HttpClient>();
    return *g_shared;
}

void HttpClient::ResetShared() {
    // Destroyed after the lock is released, because the destructor waits for the worker.
    // References from an earlier Shared call end here.
    std::unique_ptr<HttpClient> old;
    {
        std::lock_guard lock(g_sharedMutex);
        old.swap(g_shared);
    }
}

}  // namespace engine

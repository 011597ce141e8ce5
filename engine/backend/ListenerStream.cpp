/*
 * Runs one listen request on its own thread and turns the server's event stream into
 * DatabaseEvents. Run opens a GET and passes its bytes to Feed, which cuts them into frames for
 * HandleFrame; that checks the JSON and hands a snapshot or an error to Post for the main thread.
 * Run connects again after a drop until stopping_ (set by Stop) or ended_ (set on a cancel or a
 * final error) is true. mutex_ guards client_, through which Stop breaks a blocked request.
 */
#include "engine/backend/ListenerStream.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "engine/backend/Auth.h"
#include "engine/backend/BackendCore.h"
#include "engine/backend/DatabasePath.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace engine::backend {

using nlohmann::json;

namespace {
constexpr size_t kMaxFrameBytes = 16 * 1024 * 1024;
constexpr size_t kMaxErrorBody = 64 * 1024;
}  // namespace

ListenerStream::ListenerStream(std::shared_ptr<BackendCore> core, std::shared_ptr<Auth> auth, ListenRequest request,
                               DatabaseListener listener)
    : core_(std::move(core)),
      auth_(std::move(auth)),
      request_(std::move(request)),
      listener_(std::make_shared<DatabaseListener>(std::move(listener))) {}

ListenerStream::~ListenerStream() { Stop(); }

// Call once: assigning over a std::thread that is still joinable terminates the program.
void ListenerStream::Start() { thread_ = std::thread([this] { Run(); }); }

// Clearing active_ first silences notices already queued on the main thread; stopping_ then ends
// the loops.
void ListenerStream::Stop() {
    *active_ = false;
    stopping_ = true;
    {
        // Run clears client_ under this mutex before the client is destroyed, so the pointer is
        // either null or live here. Taking the mutex after setting stopping_ also means that
        // WaitRetry either sees the flag or is already waiting when notify_all comes.
        std::lock_guard lock(mutex_);
        if (client_) client_->stop();
    }
    cv_.notify_all();
    if (thread_.joinable()) {
        // A thread cannot join itself, so a Stop on the listener thread detaches instead. Either
        // way thread_ is no longer joinable, which lets the destructor call Stop a second time.
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
}

void ListenerStream::Post(DatabaseEvent event) {
    // The task holds shared pointers and not this, so it can run after the stream is gone; active_
    // is read when it runs, not when it is queued.
    MainThread::Post([active = active_, listener = listener_, event = std::move(event)] {
        if (*active && *listener) (*listener)(event);
    });
}

void ListenerStream::PostError(std::string code, std::string message) {
    DatabaseEvent event;
    event.error = DatabaseError{std::move(code), std::move(message)};
    Post(std::move(event));
}

bool ListenerStream::WaitRetry() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, core_->options().retryInterval, [this] { return stopping_.load(); });
    return !stopping_;
}

void ListenerStream::HandleFrame(const std::string& event, const std::string& data) {
    const std::string key = request_.keys.empty() ? std::string() : request_.keys.back();
    if (event == "value") {
        if (sentValue_ && data == lastValue_) return;  // a reconnect repeats the last state
        const json payload = json::parse(data, nullptr, false);
        if (!payload.is_object()) {
            Log::Warning("[Backend] listener dropped a notice that is not JSON");
            return;
        }
        DatabaseEvent ev;
        // Rows are [key, value] pairs in an array, which keeps the query's order:
        // [["b",1],["a",2]] gives b and then a, while a JSON object would be sorted by key.
        if (auto rows = payload.find("children"); rows != payload.end() && rows->is_array()) {
            std::vector<DataSnapshot> children;
            for (const auto& row : *rows) {
                if (!row.is_array() || row.size() != 2 || !row[0].is_string() ||
                    !DatabasePath::IsValidKey(row[0].get_ref<const std::string&>())) {
                    Log::Warning("[Backend] listener dropped a query row with a bad key");
                    continue;
                }
                children.emplace_back(row[0].get<std::string>(), row[1]);
            }
            ev.snapshot = DataSnapshot(key, std::move(children));
        } else if (auto value = payload.find("value"); value != payload.end()) {
            ev.snapshot = DataSnapshot(key, *value);
        } else {
            Log::Warning("[Backend] listener dropped a notice without a value");
            return;
        }
        // Reached only when a snapshot was built, so a dropped notice does not replace the state
        // that the next one is compared with.
        lastValue_ = data;
        sentValue_ = true;
        Post(std::move(ev));
    } else if (event == "child_added") {
        const json payload = json::parse(data, nullptr, false);
        if (!payload.is_object() || !payload.contains("key") || !payload["key"].is_string() ||
            !DatabasePath::IsValidKey(payload["key"].get_ref<const std::string&>()) || !payload.contains("value")) {
            Log::Warning("[Backend] listener dropped a child notice with a bad key");
            return;
        }
        const std::string childKey = payload["key"].get<std::string>();
        if (!seenChildren_.insert(childKey).second) return;  // already reported before a reconnect
        Post(DatabaseEvent{std::nullopt, DataSnapshot(childKey, payload["value"])});
    } else if (event == "cancel") {
        const json payload = json::parse(data, nullptr, false);
        // These stand when the payload is unreadable, so a cancel is reported even without
        // details.
        std::string code = "cancelled", message = "The listener was cancelled by the backend.";
        if (payload.is_object()) {
            if (payload.contains("error") && payload["error"].is_string()) code = payload["error"].get<std::string>();
            if (payload.contains("message") && payload["message"].is_string())
                message = payload["message"].get<std::string>().substr(0, 512);
        }
        ended_ = true;
        PostError(code, message);
    }
}

// Chunks can end anywhere, so text stays in buffer_ until a blank line closes the frame: after
// "data: {}\n" nothing is handled, and a further "\n" completes it.
bool ListenerStream::Feed(const char* data, size_t size) {
    buffer_.append(data, size);
    size_t start = 0;
    while (true) {
        const size_t end = buffer_.find("\n\n", start);
        if (end == std::string::npos) break;
        std::string event = "message", payload;
        size_t pos = start;
        while (pos < end) {
            size_t eol = buffer_.find('\n', pos);
            if (eol == std::string::npos || eol > end) eol = end;
            std::string_view line(buffer_.data() + pos, eol - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.rfind("event:", 0) == 0) {
                line.remove_prefix(6);
                if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
                event = std::string(line);
            } else if (line.rfind("data:", 0) == 0) {
                line.remove_prefix(5);
                if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
                if (!payload.empty()) payload += '\n';
                payload += line;
            }
            pos = eol + 1;
        }
        // A frame with no data, such as a ": ping" comment, is skipped.
        if (!payload.empty()) HandleFrame(event, payload);
        start = end + 2;
        if (ended_) break;
    }
    buffer_.erase(0, start);
    // Complete frames are already erased, so this limits a single unfinished frame. Returning
    // false aborts the request, and Run connects again after the retry wait.
    if (buffer_.size() > kMaxFrameBytes) {
        Log::Warning("[Backend] listener stream sent an oversized frame; reconnecting");
        buffer_.clear();
        return false;
    }
    return !ended_;
}

void ListenerStream::Run() {
    std::string target = PathTarget("/listen/", request_.keys) + (request_.childAdded ? "?kind=child" : "?kind=value");
    if (!request_.orderByChild.empty()) target += "&orderBy=" + UrlEncode(request_.orderByChild);
    if (request_.limitToLast > 0) target += "&limitToLast=" + std::to_string(request_.limitToLast);
    bool forceRefresh = false;
    while (!stopping_ && !ended_) {
        const std::string token = auth_->AccessToken(forceRefresh);
        forceRefresh = false;
        httplib::Client cli(core_->options().url);
        cli.set_connection_timeout(2, 0);
        cli.set_read_timeout(5, 0);  // the server sends a heartbeat well inside this
        {
            std::lock_guard lock(mutex_);
            // Checked under the mutex that Stop takes: either this sees stopping_, or Stop finds
            // client_ set.
            if (stopping_) break;
            client_ = &cli;
        }
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        int status = 0;
        std::string errorBody;
        // Half a frame from the last connection must not be joined to the start of the new one.
        buffer_.clear();
        // Blocks for as long as the stream lasts. status stays 0 if no response arrives, and the
        // callbacks end the request by returning false.
        auto result = cli.Get(
            target.c_str(), headers,
            [&](const httplib::Response& response) {
                status = response.status;
                return !stopping_;
            },
            [&](const char* data, size_t size) {
                if (stopping_) return false;
                if (status != 200) {
                    if (errorBody.size() + size > kMaxErrorBody) return false;
                    errorBody.append(data, size);
                    return true;
                }
                return Feed(data, size);
            });
        {
            std::lock_guard lock(mutex_);
            client_ = nullptr;
        }
        (void)result;
        if (stopping_ || ended_) break;
        // No response (0), a 503 or a 200 stream that closed leads to WaitRetry. An expired token
        // goes straight round with a forced refresh, and other error statuses end the listener for
        // good.
        if (status >= 400 && status != 503) {
            const HttpAnswer answer{status, errorBody, {}};
            if (status == 401 && answer.errorCode() == "token_expired") {
                forceRefresh = true;
                continue;
            }
            ended_ = true;
            PostError(answer.errorCode(), answer.errorMessage());
            break;
        }
        if (!WaitRetry()) break;
    }
}

}  // namespace engine::backend

/*
 * Checks and trims events on the calling thread, queues them under mutex_, and posts them to the
 * backend in batches from the worker. The simple LogEvent overloads end in the vector one, which
 * posts a Send job only when none is pending. Send copies events from the front of the queue and
 * removes them only after the backend has answered, so an unreachable backend leaves them waiting
 * for the next try.
 */
#include "engine/backend/Analytics.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>

#include "engine/backend/Auth.h"
#include "engine/backend/BackendCore.h"
#include "engine/core/Log.h"

namespace engine::backend {

using nlohmann::json;

namespace {
constexpr size_t kBatch = 100;
constexpr size_t kMaxParams = 25;

// Cuts at a character boundary so the text stays valid UTF-8.
std::string Truncate(std::string text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[cut] is the first byte to go. If it is a continuation byte, the cut falls inside a
    // character and moves back to its start: with a limit of 100 and a two-byte character at bytes
    // 99 and 100, cut goes from 100 to 99.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}
}  // namespace

Analytics::Analytics(std::shared_ptr<BackendCore> core, std::shared_ptr<Auth> auth)
    : core_(std::move(core)), auth_(std::move(auth)) {}

bool Analytics::IsValidName(const std::string& n) {
    // The cast matters: isalpha and isalnum are undefined for negative char values, which bytes
    // above 127 can be.
    if (n.empty() || n.size() > 40 || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

void Analytics::LogEvent(const std::string& name) { LogEvent(name, std::vector<AnalyticsParameter>{}); }

void Analytics::LogEvent(const std::string& name, const std::string& parameter, std::string value) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameter, std::move(value)}});
}

// A null value is logged as empty text, because building a std::string from null is undefined.
void Analytics::LogEvent(const std::string& name, const std::string& parameter, const char* value) {
    LogEvent(name, parameter, std::string(value ? value : ""));
}

void Analytics::LogEvent(const std::string& name, const std::string& parameter, int64_t value) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameter, value}});
}

// Without this overload an int argument would be ambiguous between int64_t and double.
void Analytics::LogEvent(const std::string& name, const std::string& parameter, int value) {
    LogEvent(name, parameter, static_cast<int64_t>(value));
}

void Analytics::LogEvent(const std::string& name, const std::string& parameter, double value) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameter, value}});
}

void Analytics::LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
    if (!IsValidName(name)) {
        Log::Warning("[Backend] analytics event dropped, bad name: " + name.substr(0, 64));
        return;
    }
    if (parameters.size() > kMaxParams) {
        Log::Warning("[Backend] analytics event " + name + " has too many parameters; extra ones dropped");
        parameters.resize(kMaxParams);
    }
    // One bad parameter name drops the whole event, not just that parameter.
    for (auto& p : parameters) {
        if (!IsValidName(p.name)) {
            Log::Warning("[Backend] analytics event " + name + " dropped, bad parameter name");
            return;
        }
        if (auto* text = std::get_if<std::string>(&p.value)) *text = Truncate(std::move(*text), kMaxTextBytes);
        // JSON has no form for NaN or infinity, so such values are sent as 0.
        if (auto* d = std::get_if<double>(&p.value); d && !std::isfinite(*d)) *d = 0.0;
    }
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueued) {
            queue_.pop_front();
            Log::Warning("[Backend] analytics queue full; the oldest event was dropped");
        }
        queue_.push_back(Event{name, std::move(parameters)});
        // sendQueued_ is true while a Send is pending or running, so a burst of events posts one
        // job. The job is posted after the lock is released.
        if (!sendQueued_) post = sendQueued_ = true;
    }
    if (post) core_->worker().Post([this] { Send(); });
}

void Analytics::Send() {
    while (true) {
        std::vector<Event> batch;
        {
            std::lock_guard lock(mutex_);
            // Events are copied, not popped, so they survive a failed request. 250 waiting events
            // go out as 100, 100 and 50.
            for (size_t i = 0; i < queue_.size() && i < kBatch; ++i) batch.push_back(queue_[i]);
            if (batch.empty()) {
                // Cleared under the same lock that saw the empty queue, so an event logged right
                // after this posts a new Send and is not left behind.
                sendQueued_ = false;
                return;
            }
        }
        json events = json::array();
        for (const auto& e : batch) {
            json params = json::object();
            // Parameters become keys of one object, so of two with the same name the later one
            // wins.
            for (const auto& p : e.params) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
            events.push_back(json{{"name", e.name}, {"params", params}});
        }
        std::string body;
        try {
            body = json{{"events", events}}.dump();
        } catch (const json::exception&) {
            // dump() throws on text that is not valid UTF-8; this second try puts replacement
            // characters in place of the bad bytes.
            body = json{{"events", events}}.dump(-1, ' ', false, json::error_handler_t::replace);
        }
        // Sent without holding mutex_, so LogEvent does not wait for the network.
        const HttpAnswer answer = core_->Send("POST", "/analytics", body, auth_->AccessToken(false));
        std::lock_guard lock(mutex_);
        if (!answer.reached()) {
            lastFailed_ = true;
            lastError_ = answer.errorMessage();
            // sendQueued_ stays true here, so events logged meanwhile wait for this retry and do
            // not each start their own attempt.
            core_->worker().PostAfter(core_->options().retryInterval * 4, [this] { Send(); });
            return;
        }
        // A refused batch still falls through to the removal below; kept, it would be sent again
        // and again and block the events behind it.
        if (!answer.ok()) {
            Log::Error("[Backend] analytics batch refused: " + answer.errorMessage());
            lastFailed_ = true;
            lastError_ = answer.errorMessage();
        } else {
            lastFailed_ = false;
        }
        for (size_t i = 0; i < batch.size() && !queue_.empty(); ++i) queue_.pop_front();
    }
}

void Analytics::Flush(TaskCallback<Done> done, Deliver deliver) {
    // Sends on the worker itself, without waiting for a pending retry.
    auto run = [this, done, deliver] {
        Send();
        std::lock_guard lock(mutex_);
        if (!queue_.empty() || lastFailed_) {
            Complete(done, deliver, TaskResult<Done>::Fail(lastError_.empty() ? "Events not sent." : lastError_));
        } else {
            Complete(done, deliver, TaskResult<Done>::Ok({}));
        }
    };
    auto cancel = [done, deliver] { Complete(done, deliver, TaskResult<Done>::Cancel()); };
    if (!core_->worker().Post(run, cancel)) cancel();
}

size_t Analytics::queuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace engine::backend

#pragma once
// A small fluent layer over the engine's HTTP client for the game's web look-ups:
//   HttpGetRequest(url).AddParameter("k", "v").Then(onText).Catch(onError).Send();
//   auto task = HttpGetRequest(url).SendAsync<Record>();   // (status, record or none)
// Answers arrive on the main thread. Keys and values are percent-encoded when the address is
// built, so a value holding "&", "=" or "#" cannot add or change a parameter. Logged
// addresses have secret-looking values masked, and answer bodies are never logged.
//
// A record read from JSON provides `static Record FromJsonText(const std::string& text)`,
// which throws on an answer it cannot read.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/http/HttpClient.h"
#include "game/Common/DataTypes/StringKeyValueDict.h"
#include "game/Common/Util/AsyncTask.h"
#include "game/Common/Util/DebugLogger.h"

namespace XQ::Networking {

using RequestResult = std::function<void(const std::string& text, int32_t status)>;
template <class T>
using RequestJsonResult = std::function<void(const T& record, int32_t status)>;
using RequestError = std::function<void(const std::string& error)>;

// Where the requests run and what they log through.
class NetworkingMan {
public:
    // Empty prefix, errors only: every information line of the layer is silent by default.
    static const Common::DebugLogger& DebugLogger();
    // Tests watch each request as it is sent (to wait for it without sleeping).
    using SentObserver = std::function<void(const engine::HttpRequestHandle&)>;
    static void SetSentObserver(SentObserver observer);
    static void Notify(const engine::HttpRequestHandle& handle);
    static void ResetStatics();
};

// Limits a caller may put on one request; unset values take the client's (finite) defaults.
struct RequestLimits {
    engine::HttpClient* client = nullptr;  // the shared client when null
    std::optional<std::chrono::milliseconds> totalTimeout;
    // An answer longer than this is a failure (data-processing error); 0 = the client's limit.
    std::size_t maxBytes = 0;
};

// The outcome of one request as the awaited forms see it.
struct RawAnswer {
    int32_t status = 0;
    bool succeeded = false;
    std::string text;
    std::string error;
};

namespace detail {
std::string Trim(std::string_view text);
}

// The fields and fluent setters GET and POST share; each call returns the request itself.
template <class Self>
class FluentRequest {
public:
    std::string Url;
    Common::StringKeyValueDict Parameters;
    RequestResult onComplete;
    RequestError onFailed;

    FluentRequest() = default;
    explicit FluentRequest(std::string url) : Url(std::move(url)) {}  // kept as given

    Self& SetUrl(std::string_view url) {  // trimmed
        Url = detail::Trim(url);
        return self();
    }
    Self& AddParameter(std::string name, std::string value) {
        Parameters.Add(std::move(name), std::move(value));
        return self();
    }
    Self& Then(RequestResult callback) {
        onComplete = std::move(callback);
        return self();
    }
    Self& Catch(RequestError callback) {
        onFailed = std::move(callback);
        return self();
    }
    Self& Limit(RequestLimits limits) {
        limits_ = limits;
        return self();
    }
    // The answer parsed into T; an answer T cannot read goes to onFailed.
    template <class T>
    Self& ThenJson(RequestJsonResult<T> callback);

protected:
    RequestLimits limits_;

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class HttpGetRequest : public FluentRequest<HttpGetRequest> {
public:
    using FluentRequest::FluentRequest;
    static constexpr const char* kTag = "[HttpGetRequest]: ";

    // Url followed by the encoded query (nothing added without parameters).
    std::string FullUrl() const;

    void Send();
    // Completes on the main thread; never faults.
    AsyncTask<RawAnswer> SendRawAsync();
    // (status, record) on success, (status, none) on a failed request; faults when a
    // successful answer is not a readable T.
    template <class T>
    AsyncTask<std::pair<int32_t, std::optional<T>>> SendAsync();
};

// Parameters are sent as url-encoded form fields, in order.
class HttpPostRequest : public FluentRequest<HttpPostRequest> {
public:
    using FluentRequest::FluentRequest;
    static constexpr const char* kTag = "[HttpPostRequest]: ";

    void Send();
};

namespace detail {
// Thrown by a typed handler when the answer cannot be read; the sender reports it to onFailed.
struct UnreadableAnswer : std::runtime_error {
    using std::runtime_error::runtime_error;
};
template <class T>
RequestResult JsonHandler(const char* tag, RequestJsonResult<T> callback) {
    return [tag, callback = std::move(callback)](const std::string& text, int32_t status) {
        NetworkingMan::DebugLogger().Log(std::string(tag) + "Raw result = " + std::to_string(text.size()) + " bytes");
        std::optional<T> record;
        try {
            record = T::FromJsonText(text);
        } catch (const std::exception& e) {
            throw UnreadableAnswer(std::string("unreadable answer: ") + e.what());
        }
        if (callback) callback(*record, status);
    };
}
}  // namespace detail

template <class Self>
template <class T>
Self& FluentRequest<Self>::ThenJson(RequestJsonResult<T> callback) {
    onComplete = detail::JsonHandler<T>(Self::kTag, std::move(callback));
    return self();
}

template <class T>
AsyncTask<std::pair<int32_t, std::optional<T>>> HttpGetRequest::SendAsync() {
    using Out = std::pair<int32_t, std::optional<T>>;
    auto out = AsyncTask<Out>::Pending();
    SendRawAsync().ContinueWith([out](const AsyncTask<RawAnswer>& raw) {
        const RawAnswer& a = raw.Result();
        if (!a.succeeded) { out.SetResult(Out{a.status, std::nullopt}); return; }
        try {
            out.SetResult(Out{a.status, T::FromJsonText(a.text)});
        } catch (const std::exception& e) {
            out.SetError(std::string("unreadable answer: ") + e.what());
        }
    });
    return out;
}

}  // namespace XQ::Networking

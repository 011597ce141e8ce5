/*
 * Carries one HTTP exchange for the client and turns its outcome into something callers can test.
 * Send builds a fresh connection per call and returns an HttpAnswer by value: a failure to
 * connect, send or receive leaves status at 0 with transportError filled, while a reply fills
 * status and body, even an error reply. The answer's own methods then derive codes and texts from
 * those fields. Targets are expected to be encoded already, which UrlEncode and PathTarget do key
 * by key.
 */
#include "engine/backend/BackendCore.h"

#include <httplib.h>

#include <cctype>

namespace engine::backend {

nlohmann::json HttpAnswer::json() const { return nlohmann::json::parse(body, nullptr, false); }

std::string HttpAnswer::errorCode() const {
    if (!reached()) return "unreachable";
    auto j = json();
    // A body that is not JSON parses to a discarded value, which is not an object, so a plain-text
    // 503 falls through to "http_503" instead of throwing.
    if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>();
    return "http_" + std::to_string(status);
}

std::string HttpAnswer::errorMessage() const {
    if (!reached()) return "Network error: the backend could not be reached (" + transportError + ").";
    auto j = json();
    if (j.is_object() && j.contains("message") && j["message"].is_string()) {
        std::string m = j["message"].get<std::string>();
        if (m.size() > 512) m.resize(512);  // a server's text is shown and logged: keep it short
        return m;
    }
    return "The backend answered " + std::to_string(status) + ".";
}

HttpAnswer BackendCore::Send(const std::string& method, const std::string& target, const std::string& body,
                             const std::string& token) const {
    HttpAnswer answer;
    httplib::Client cli(options_.url);
    if (!cli.is_valid()) {
        answer.transportError = "bad server address";
        return answer;
    }
    using namespace std::chrono;
    const auto ct = options_.connectTimeout, rt = options_.requestTimeout;
    // The library takes whole seconds plus the rest in microseconds: 2500 ms becomes 2 and 500000.
    cli.set_connection_timeout(duration_cast<seconds>(ct).count(), duration_cast<microseconds>(ct % seconds(1)).count());
    cli.set_read_timeout(duration_cast<seconds>(rt).count(), duration_cast<microseconds>(rt % seconds(1)).count());
    cli.set_write_timeout(duration_cast<seconds>(rt).count(), duration_cast<microseconds>(rt % seconds(1)).count());
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    // Anything other than GET or PUT goes out as POST, and a GET ignores the body.
    auto result = method == "GET"   ? cli.Get(target.c_str(), headers)
                  : method == "PUT" ? cli.Put(target.c_str(), headers, body, "application/json")
                                    : cli.Post(target.c_str(), headers, body, "application/json");
    if (!result) {
        answer.transportError = httplib::to_string(result.error());
        return answer;
    }
    answer.status = result->status;
    answer.body = std::move(result->body);
    return answer;
}

std::string UrlEncode(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half of the byte first, then the low half: "/" is 0x2F, giving 2 and 15, so
            // "%2F". This keeps a slash inside a key from splitting the path.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string PathTarget(const char* prefix, const std::vector<std::string>& keys) {
    std::string out = prefix;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) out += '/';
        out += UrlEncode(keys[i]);
    }
    return out;
}

}  // namespace engine::backend

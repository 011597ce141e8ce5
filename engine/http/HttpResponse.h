#pragma once
// The outcome of one HTTP request, as handed to the caller on the main thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/http/Rgba8Image.h"
#include "engine/http/UrlEncoding.h"

namespace engine {

enum class HttpResultKind {
    InProgress,           // not finished yet
    Success,              // an answer with a status below 400 (and, for images, decodable data)
    ConnectionError,      // no answer: refused, time-out, name look-up, TLS, too many redirects, cancelled
    ProtocolError,        // the server answered with an HTTP error status (400 and up)
    DataProcessingError,  // an answer that could not be used: not an image, larger than the limit
};
// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
const char* HttpResultKindName(HttpResultKind kind);

struct HttpResponse {
    HttpResultKind result = HttpResultKind::InProgress;
    long status = 0;     // HTTP status code of the final answer; 0 when none arrived
    std::string error;   // empty on success; e.g. "HTTP/1.1 404 Not Found" or "Timeout was reached"
    std::string text;    // the body as received (also the bytes, see bytes())
    HttpParams headers;  // of the final answer, names as sent
    std::optional<Rgba8Image> image;  // for image requests that succeeded

    bool succeeded() const { return result == HttpResultKind::Success; }
    bool failed() const { return result != HttpResultKind::Success && result != HttpResultKind::InProgress; }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    // The first header of that name (case-insensitive), or empty.
    std::string_view header(std::string_view name) const;
};

}  // namespace engine

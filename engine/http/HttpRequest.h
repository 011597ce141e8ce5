#pragma once
// What to ask for: method, address, headers, body and limits of one HTTP request.
// Plain data; the helpers below build the common kinds.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "engine/http/UrlEncoding.h"

namespace engine {

enum class HttpMethod { Get, Post, Put, Delete, Head };
const char* HttpMethodName(HttpMethod method);

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpParams headers;  // sent in order; a name or value holding CR, LF or NUL is dropped
    std::string body;
    std::string contentType;  // sent as Content-Type when not empty
    // Decode the answer as an image into HttpResponse::image (a failure is a data-processing error).
    bool decodeImage = false;
    // Unset values take the client's defaults (which are always finite).
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> totalTimeout;
    std::optional<int> maxRedirects;

    static HttpRequest Get(std::string url, const HttpParams& query = {});
    static HttpRequest Delete(std::string url, const HttpParams& query = {});
    // application/x-www-form-urlencoded, every key and value percent-encoded.
    static HttpRequest PostForm(std::string url, const HttpParams& fields);
    // application/json with the given text as it stands.
    static HttpRequest PostJson(std::string url, std::string json);
    static HttpRequest PutJson(std::string url, std::string json);
    static HttpRequest GetImage(std::string url);

    HttpRequest& AddHeader(std::string name, std::string value);
    HttpRequest& set_timeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
};

}  // namespace engine

/*
 * Builds requests of the common kinds by filling in a default-constructed HttpRequest, whose
 * method is already GET, so the GET builders leave it alone. Query parameters go into the URL,
 * form fields and JSON into the body. Nothing is sent or checked here, and the setters return the
 * same object so that calls can be chained.
 */
#include "engine/http/HttpRequest.h"

namespace engine {

const char* HttpMethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return "GET";
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Put:
            return "PUT";
        case HttpMethod::Delete:
            return "DELETE";
        case HttpMethod::Head:
            return "HEAD";
    }
    return "GET";
}

HttpRequest HttpRequest::Get(std::string url, const HttpParams& query) {
    HttpRequest r;
    r.url = AppendQuery(url, query);
    return r;
}

HttpRequest HttpRequest::Delete(std::string url, const HttpParams& query) {
    // Going through Get gives DELETE the same query handling; the body stays empty.
    HttpRequest r = Get(std::move(url), query);
    r.method = HttpMethod::Delete;
    return r;
}

HttpRequest HttpRequest::PostForm(std::string url, const HttpParams& fields) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.body = BuildQuery(fields);
    r.contentType = "application/x-www-form-urlencoded";
    return r;
}

HttpRequest HttpRequest::PostJson(std::string url, std::string json) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.body = std::move(json);
    r.contentType = "application/json";
    return r;
}

HttpRequest HttpRequest::PutJson(std::string url, std::string json) {
    // PostJson has already set the JSON content type, so only the method needs changing.
    HttpRequest r = PostJson(std::move(url), std::move(json));
    r.method = HttpMethod::Put;
    return r;
}

HttpRequest HttpRequest::GetImage(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    r.decodeImage = true;
    return r;
}

HttpRequest& HttpRequest::AddHeader(std::string name, std::string value) {
    // Appends without looking for an earlier entry, so adding a name twice keeps both.
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::set_timeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    connectTimeout = connect;
    totalTimeout = total;
    return *this;
}

}  // namespace engine

/*
 * Builds the requests to four geolocation services and maps their differing JSON answers to one
 * LocationInfo. For each service, Request makes the address from the settings or returns none when
 * the service is not to be asked, FromJsonText reads the answer's fields, and ToLocationInfo puts
 * them in the common form. Text that is not a JSON object throws, while a missing or mistyped
 * field merely reads as empty or 0. The settings come from an override, the resource or built-in
 * defaults, in that order.
 */
#include "game/Social/LocationProviders.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "game/Common/Util/PerRun.h"

namespace XQ::Social {

namespace {

using Json = nlohmann::json;
using Networking::HttpGetRequest;

Json ParseObject(const std::string& text) {
    // With exceptions turned off, the parser returns a discarded value on bad text, which becomes
    // a runtime_error here.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("the answer is not JSON");
    // Valid JSON such as [] is refused too; its fields would otherwise all read as missing and
    // pass for an empty answer.
    if (!j.is_object()) throw std::runtime_error("the answer is not a JSON object");
    return j;
}
std::string Text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
double Number(const Json& j, const char* key) {
    auto it = j.find(key);
    // A missing coordinate reads as 0.0, so callers cannot tell it from a real 0.
    if (it == j.end() || !it->is_number()) return 0.0;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : 0.0;
}
// Cut towards zero; coordinates outside any sensible range read as 0.
int64_t Whole(const Json& j, const char* key) {
    const double v = Number(j, key);
    // The bound also keeps the cast within int64_t, as converting a larger double is undefined.
    // 52.9 gives 52, -0.7 gives 0 and 2e9 gives 0.
    return std::fabs(v) <= 1e9 ? static_cast<int64_t>(v) : 0;
}

// The host part of a base address ("https://host:port/prefix" -> "host").
std::string HostOf(const std::string& address) {
    auto start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    auto end = address.find_first_of(":/?#", start);
    std::string host = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (char& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    while (!host.empty() && host.back() == '.') host.pop_back();
    return host;
}
// Unset, or on the reserved domain that never resolves: not asked at all.
bool IsConfigured(const std::string& address) {
    const std::string host = HostOf(address);
    if (host.empty()) return false;
    // The leading dot restricts the match to whole labels: "api.invalid" counts as reserved,
    // "myinvalid" does not.
    const std::string reserved = ".invalid";
    if (host == "invalid") return false;
    return !(host.size() > reserved.size() && host.compare(host.size() - reserved.size(), reserved.size(), reserved) == 0);
}
std::optional<HttpGetRequest> RequestTo(const std::string& base, const std::string& path) {
    if (!IsConfigured(base)) return std::nullopt;
    std::string url = base;
    while (!path.empty() && !url.empty() && url.back() == '/') url.pop_back();
    HttpGetRequest request;
    request.SetUrl(url + path);
    return request;
}
// Checks only the 8-4-4-4-12 shape of hex digits, with hyphens at positions 8, 13, 18 and 23;
// whether the service accepts the key is not known here.
bool IsUuid(const std::string& key) {
    if (key.size() != 36) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<const UserLocationSettings>& Override() {
    // Returned by reference so that SetLocationSettings can write through it; null means no
    // override.
    static Common::PerRun<std::shared_ptr<const UserLocationSettings>> settings;
    return settings.get();
}

DataModels::LocationInfo Info(std::string city, std::string country, std::string code, double lat, double lon,
                              std::string zone) {
    // City, country and code are all strings and the coordinates both doubles, so arguments passed
    // in the wrong order would still compile.
    DataModels::LocationInfo info;
    info.City = std::move(city);
    info.Country = std::move(country);
    info.CountryCode = std::move(code);
    info.Latitude = lat;
    info.Longitude = lon;
    info.TimeZone = std::move(zone);
    return info;
}

}  // namespace

std::shared_ptr<const UserLocationSettings> CurrentLocationSettings() {
    // The order matters: an override beats the resource, and the default-constructed settings are
    // the last resort, so the result is not null.
    if (auto& s = Override()) return s;
    if (auto loaded = engine::Resources::Load<UserLocationSettings>("UserLocationSettings")) return loaded;
    static const auto builtIn = std::make_shared<const UserLocationSettings>();
    return builtIn;
}
void SetLocationSettings(std::shared_ptr<const UserLocationSettings> settings) {
    Override() = std::move(settings);
}

Networking::RequestLimits LocationRequestLimits(const UserLocationSettings& s) {
    Networking::RequestLimits limits;
    // Never unbounded, whatever the settings say.
    const float seconds = std::isfinite(s.TimeoutSeconds) && s.TimeoutSeconds > 0.0f && s.TimeoutSeconds <= 30.0f
                              ? s.TimeoutSeconds
                              : 10.0f;
    // An unusable timeout is replaced, not clamped: 2.5 gives 2500 ms, but 0, NaN or 45 all give
    // 10000 ms.
    limits.totalTimeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0f));
    // The size works the same way: up to 1 MiB is taken as set, and zero, a negative or a larger
    // number gives 16384 bytes.
    limits.maxBytes = s.MaxAnswerBytes > 0 && s.MaxAnswerBytes <= 1024 * 1024 ? static_cast<size_t>(s.MaxAnswerBytes)
                                                                               : 16u * 1024u;
    return limits;
}

DataModels::LocationInfo EmptyLocationInfo() {
    // Unlike a default-constructed LocationInfo, this holds empty texts instead of "N/A" and "XX".
    return Info("", "", "", 0.0, 0.0, "");
}

// ---- the four services --------------------------------------------------------------------

MyIpJsonResponse MyIpJsonResponse::FromJsonText(const std::string& text) {
    const Json j = ParseObject(text);
    MyIpJsonResponse r;
    r.ip = Text(j, "ip");
    r.country = Text(j, "country");
    r.cc = Text(j, "cc");
    return r;
}
std::optional<HttpGetRequest> MyIpJsonResponse::Request(const UserLocationSettings& s) {
    return RequestTo(s.MyIpAddress, "");
}
DataModels::LocationInfo MyIpJsonResponse::ToLocationInfo() const {
    // Only the country is read from this answer, so city and time zone get the "N/A" marker and
    // the coordinates stay 0.
    return Info("N/A", country, cc, 0.0, 0.0, "N/A");
}

FreeGeoIpResponse FreeGeoIpResponse::FromJsonText(const std::string& text) {
    const Json j = ParseObject(text);
    FreeGeoIpResponse r;
    r.ip = Text(j, "ip");
    r.country_code = Text(j, "country_code");
    r.country_name = Text(j, "country_name");
    r.city = Text(j, "city");
    r.time_zone = Text(j, "time_zone");
    // Coordinates are kept as whole degrees here, so 48.85 reaches LocationInfo as 48.0.
    r.latitude = Whole(j, "latitude");
    r.longitude = Whole(j, "longitude");
    return r;
}
std::optional<HttpGetRequest> FreeGeoIpResponse::Request(const UserLocationSettings& s) {
    // Without a well-formed key the service is skipped before any address is built.
    if (!IsUuid(s.FreeGeoIpApiKey)) return std::nullopt;
    auto request = RequestTo(s.FreeGeoIpAddress, "/json/");
    if (request) request->AddParameter("apikey", s.FreeGeoIpApiKey);
    return request;
}
DataModels::LocationInfo FreeGeoIpResponse::ToLocationInfo() const {
    return Info(city, country_name, country_code, static_cast<double>(latitude), static_cast<double>(longitude),
                time_zone);
}

IpApiJsonResponse IpApiJsonResponse::FromJsonText(const std::string& text) {
    const Json j = ParseObject(text);
    IpApiJsonResponse r;
    r.city = Text(j, "city");
    r.country = Text(j, "country");
    r.countryCode = Text(j, "countryCode");
    // Here the fraction is kept, unlike the services read through Whole.
    r.lat = Number(j, "lat");
    r.lon = Number(j, "lon");
    r.timezone = Text(j, "timezone");
    return r;
}
std::optional<HttpGetRequest> IpApiJsonResponse::Request(const UserLocationSettings& s) {
    auto request = RequestTo(s.IpApiAddress, "/json/");
    // Every field FromJsonText reads is named in this list; one added there has to be requested
    // here as well.
    if (request) request->AddParameter("fields", "status,message,country,countryCode,city,lat,lon,timezone");
    return request;
}
DataModels::LocationInfo IpApiJsonResponse::ToLocationInfo() const {
    return Info(city, country, countryCode, lat, lon, timezone);
}

SeeIpResponse SeeIpResponse::FromJsonText(const std::string& text) {
    const Json j = ParseObject(text);
    // The key names differ between services: this one has the country's name under "country" and
    // writes "timezone" without an underscore, so the readers cannot be swapped.
    SeeIpResponse r;
    r.country = Text(j, "country");
    r.country_code = Text(j, "country_code");
    r.city = Text(j, "city");
    r.latitude = Whole(j, "latitude");
    r.longitude = Whole(j, "longitude");
    r.timezone = Text(j, "timezone");
    return r;
}
std::optional<HttpGetRequest> SeeIpResponse::Request(const UserLocationSettings& s) {
    // No key or parameter is needed, so the configured address alone decides whether this service
    // is asked.
    return RequestTo(s.SeeIpAddress, "/geoip");
}
DataModels::LocationInfo SeeIpResponse::ToLocationInfo() const {
    return Info(city, country, country_code, static_cast<double>(latitude), static_cast<double>(longitude), timezone);
}

}  // namespace XQ::Social

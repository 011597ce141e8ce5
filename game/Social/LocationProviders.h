#pragma once
// The four geolocation services' answers, each also the provider that asks for it. Fields
// keep the services' JSON names. Reading is lenient about what the look-up does not rely on:
// a missing or mistyped field reads as empty (or 0), a fractional coordinate into a
// whole-number field is cut; an answer that is not a JSON object throws.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/Networking/Web-Requests/WebRequests.h"
#include "game/Social/ILocationProvider.h"
#include "game/Social/UserLocationSettings.h"

namespace XQ::Social {

// Asks its service once, within the settings' size and time limits.
template <class Record>
class RecordProvider : public ILocationProvider {
public:
    AsyncTask<CountryCodeAnswer> GetCountryCodeAsync() override;
    AsyncTask<LocationAnswer> GetLocationInfoAsync() override;

protected:
    AsyncTask<std::pair<int32_t, std::optional<Record>>> Ask() const;
};

struct MyIpJsonResponse : RecordProvider<MyIpJsonResponse> {
    std::string ip, country, cc;
    static MyIpJsonResponse FromJsonText(const std::string& text);
    static std::optional<Networking::HttpGetRequest> Request(const UserLocationSettings& s);
    DataModels::LocationInfo ToLocationInfo() const;
    const std::string& CountryCode() const { return cc; }
    const char* TypeName() const override { return "MyIpJsonResponse"; }
};

struct FreeGeoIpResponse : RecordProvider<FreeGeoIpResponse> {
    std::string ip, country_code, country_name, city, time_zone;
    int64_t latitude = 0, longitude = 0;
    static FreeGeoIpResponse FromJsonText(const std::string& text);
    static std::optional<Networking::HttpGetRequest> Request(const UserLocationSettings& s);
    DataModels::LocationInfo ToLocationInfo() const;
    const std::string& CountryCode() const { return country_code; }
    const char* TypeName() const override { return "FreeGeoIpResponse"; }
};

struct IpApiJsonResponse : RecordProvider<IpApiJsonResponse> {
    std::string city, country, countryCode;
    double lat = 0.0, lon = 0.0;
    std::string timezone;
    static IpApiJsonResponse FromJsonText(const std::string& text);
    static std::optional<Networking::HttpGetRequest> Request(const UserLocationSettings& s);
    DataModels::LocationInfo ToLocationInfo() const;
    const std::string& CountryCode() const { return countryCode; }
    const char* TypeName() const override { return "IpApiJsonResponse"; }
};

struct SeeIpResponse : RecordProvider<SeeIpResponse> {
    std::string country, country_code, city;
    int64_t latitude = 0, longitude = 0;
    std::string timezone;
    static SeeIpResponse FromJsonText(const std::string& text);
    static std::optional<Networking::HttpGetRequest> Request(const UserLocationSettings& s);
    DataModels::LocationInfo ToLocationInfo() const;
    const std::string& CountryCode() const { return country_code; }
    const char* TypeName() const override { return "SeeIpResponse"; }
};

// The settings in use: the test override, else the resource, else the built-in values.
std::shared_ptr<const UserLocationSettings> CurrentLocationSettings();
void SetLocationSettings(std::shared_ptr<const UserLocationSettings> settings);
// The limits every geolocation request runs under.
Networking::RequestLimits LocationRequestLimits(const UserLocationSettings& settings);
// All texts empty, coordinates 0: a provider's answer when it gave nothing usable.
DataModels::LocationInfo EmptyLocationInfo();

template <class Record>
AsyncTask<std::pair<int32_t, std::optional<Record>>> RecordProvider<Record>::Ask() const {
    auto settings = CurrentLocationSettings();
    auto request = Record::Request(*settings);
    if (!request) {
        // Not configured: never asked, counts as unanswered.
        auto none = AsyncTask<std::pair<int32_t, std::optional<Record>>>::Pending();
        none.SetResult({0, std::nullopt});
        return none;
    }
    return request->Limit(LocationRequestLimits(*settings)).template SendAsync<Record>();
}

template <class Record>
AsyncTask<CountryCodeAnswer> RecordProvider<Record>::GetCountryCodeAsync() {
    auto out = AsyncTask<CountryCodeAnswer>::Pending();
    Ask().ContinueWith([out](const auto& t) {
        if (t.IsFaulted()) { out.SetError(t.Error()); return; }
        const auto& [status, record] = t.Result();
        out.SetResult({status, record ? std::optional<std::string>(record->CountryCode()) : std::nullopt});
    });
    return out;
}

template <class Record>
AsyncTask<LocationAnswer> RecordProvider<Record>::GetLocationInfoAsync() {
    auto out = AsyncTask<LocationAnswer>::Pending();
    Ask().ContinueWith([out](const auto& t) {
        if (t.IsFaulted()) { out.SetError(t.Error()); return; }
        const auto& [status, record] = t.Result();
        out.SetResult({status, status == 200 && record ? record->ToLocationInfo() : EmptyLocationInfo()});
    });
    return out;
}

}  // namespace XQ::Social

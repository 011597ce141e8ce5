/*
 * Reports once per installation where the install came from. Start opens a connection through the
 * native helper, whose answer arrives in OnInfoReceived as one combined text; this is split, the
 * referrer's query string is parsed, and the result goes out as a "cross_promo_install" event. A
 * flag in PlayerPrefs then marks the job as done, and on later runs Awake destroys the object
 * because of it.
 */
#include "game/Firebase/Cross-Promotion-Tracking/InstallReferrerLogger.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Transform.h"
#include "game/Firebase/AnalyticsMan.h"

namespace XQ {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit: 'b' and 'B' both give 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%xx" becomes its byte; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The length test comes first, so a cut-off "%4" at the end of the text is never read past
        // and is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter 'A'.
            out.push_back(static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::optional<std::string> Field(const std::map<std::string, std::string>& query, const char* key) {
    auto it = query.find(key);
    if (it == query.end()) return std::nullopt;
    return it->second;
}

// A missing field is still sent, as a parameter without a value, so the event has the same keys
// every time.
AnalyticsMan::Parameter Text(const char* key, const std::optional<std::string>& value) {
    if (!value) return AnalyticsMan::Parameter(key, std::monostate{});
    return AnalyticsMan::Parameter(key, *value);
}

}  // namespace

// ordered_json keeps the keys in the order they are added, where plain json would sort them.
// Missing fields show as null.
std::string InstallReferrerLogger::ReferralInstallInfo::ToJson() const {
    auto v = [](const std::optional<std::string>& s) { return s ? nlohmann::json(*s) : nlohmann::json(); };
    nlohmann::ordered_json j;
    j["Source"] = v(Source);
    j["Medium"] = v(Medium);
    j["Campaign"] = v(Campaign);
    j["Version"] = v(Version);
    return j.dump();
}

bool InstallReferrerLogger::logged() {
    return engine::PlayerPrefs::GetInt(kLoggedKey, 0) == 1;
}

void InstallReferrerLogger::set_logged(bool value) {
    engine::PlayerPrefs::SetInt(kLoggedKey, value ? 1 : 0);
}

// The name must be set before Start, which passes it to the native helper as the object to answer
// to.
void InstallReferrerLogger::Awake() {
    transform()->SetParent(nullptr);
    gameObject()->set_name(kObjectName);
    if (logged()) engine::Object::Destroy(gameObject());
}

void InstallReferrerLogger::Start() {
    if (logged()) return;  // the object is on its way out
    // The answer may come after this component is gone; the callback then finds null and does
    // nothing.
    engine::Ref<InstallReferrerLogger> self(this);
    try {
        installReferrerHelper = InstallReferrerNative::Create(gameObject()->name(), kCallbackName,
                                                              [self](const std::string& info) {
                                                                  if (InstallReferrerLogger* l = self.get())
                                                                      l->OnInfoReceived(info);
                                                              });
        if (installReferrerHelper) installReferrerHelper->StartConnection();
    } catch (const std::exception& e) {
        engine::Log::Error(
            std::string("[XQ][InstallReferrer] Exception thrown while trying to start the InstallReferrerHelper "
                        "native object, e: ") +
            e.what());
    }
}

// Gives an empty text both when there is no helper and when the native call throws.
std::string InstallReferrerLogger::GetInstallReferrer() {
    if (!installReferrerHelper) return {};
    try {
        return installReferrerHelper->GetReferrerUrl();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[XQ][InstallReferrer] getReferrerUrl failed, e: ") + e.what());
        return {};
    }
}

// The text is cut at each "||": "1.2||utm_source=a" gives the version "1.2" and the referrer
// "utm_source=a". Parts after the second are ignored.
void InstallReferrerLogger::OnInfoReceived(const std::string& combinedInfo) {
    engine::Log::Info("[XQ][InstallReferrer] Install Referrer combinedInfo: " + combinedInfo);
    if (logged()) return;  // one answer per installation, even when the phone sends another
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = combinedInfo.find("||", from);
        if (at == std::string::npos) {
            parts.push_back(combinedInfo.substr(from));
            break;
        }
        parts.push_back(combinedInfo.substr(from, at - from));
        from = at + 2;
    }
    // Without a "||" there is only one part. Returning here leaves the flag clear, so a later
    // valid answer can still be logged.
    if (parts.size() < 2) {
        engine::Log::Error("[XQ][InstallReferrer] Invalid combined Info!, info: " + combinedInfo);
        return;
    }
    // The referrer is the second part but the first argument.
    const ReferralInstallInfo info = GetReferralInfo(parts[1], parts[0]);
    engine::Log::Info("[XQ][InstallReferrer] Parsed Info: " + info.ToJson() + " .");
    // The campaign goes out twice, as "value" and as "campaign".
    AnalyticsMan::LogEvent("cross_promo_install", {Text("value", info.Campaign), Text("source", info.Source),
                                                   Text("medium", info.Medium), Text("campaign", info.Campaign),
                                                   Text("version", info.Version)});
    engine::Log::Info("[XQ][InstallReferrer] Logged.");
    set_logged(true);
}

InstallReferrerLogger::ReferralInstallInfo InstallReferrerLogger::GetReferralInfo(const std::string& referrerUrl,
                                                                                   const std::string& version) {
    const auto query = ParseQueryString(referrerUrl);
    ReferralInstallInfo info;
    info.Source = Field(query, "utm_source");
    info.Medium = Field(query, "utm_medium");
    info.Campaign = Field(query, "utm_campaign");
    info.Version = version;
    return info;
}

// "?utm_source=a%20b&x&utm_medium=c" gives utm_source "a b" and utm_medium "c"; "x" has no '=' and
// is dropped. Of a repeated key the last value stays, and keys are not decoded.
std::map<std::string, std::string> InstallReferrerLogger::ParseQueryString(const std::string& url) {
    std::map<std::string, std::string> out;
    size_t start = url.find_first_not_of('?');
    if (start == std::string::npos) return out;
    const std::string rest = url.substr(start);
    size_t from = 0;
    // After a closing '&', from equals the size; substr then gives an empty piece, which is
    // skipped, and the loop ends.
    while (from <= rest.size()) {
        size_t amp = rest.find('&', from);
        const std::string piece = rest.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
        if (!piece.empty()) {
            size_t eq = piece.find('=');
            // Decoding comes after the splitting, so a "%26" inside a value becomes '&' without
            // ending it. The cut is at the first '=', so a value may hold others.
            if (eq != std::string::npos) out[piece.substr(0, eq)] = PercentDecode(piece.substr(eq + 1));
        }
        if (amp == std::string::npos) break;
        from = amp + 1;
    }
    return out;
}

}  // namespace XQ

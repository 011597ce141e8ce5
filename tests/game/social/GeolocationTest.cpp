// The country look-up: the services in order against the local test server, hostile answers
// and the system region as the last fallback.
#include <memory>
#include <string>

#include "game/Social/DataModels/LocationInfo.h"
#include "game/Social/LocationProviders.h"
#include "game/Social/SystemCulture.h"
#include "game/Social/UserLocationProvider.h"
#include "tests/game/social/SocialTest.h"

using engine::testing::HttpTestReply;
using XQ::Social::CultureInfo;
using XQ::Social::SystemCulture;
using XQ::Social::UserLocationProvider;
using XQ::Social::UserLocationSettings;
using XQ::Social::DataModels::LocationInfo;

namespace {

// Each test scripts the answers of one local server by path, starts a country look-up, runs its
// requests to their end and checks the result and the number of requests per path. The fixture
// points the provider's four addresses at that server, so a look-up walks from kOne to kFour until
// one gives a usable code. A path without a script answers 404, which counts as no answer, and a
// scripted reply stays in force for later look-ups in the same test. The settings and the culture
// override are set through static calls, so SetUp puts both back before each test.
constexpr const char* kKey = "0123abcd-0000-4000-8000-00000000abcd";
// Paths on the one test server.
constexpr const char* kOne = "/one";
// The settings hold only a base address and the provider adds the rest of the path: /two becomes
// /two/json/, and /three/ gives /three/json/ without a doubled slash.
constexpr const char* kTwo = "/two/json/";
constexpr const char* kThree = "/three/json/";
constexpr const char* kFour = "/four/geoip";

class GeolocationTest : public SocialTest {
protected:
    void SetUp() override {
        SocialTest::SetUp();
        auto s = std::make_shared<UserLocationSettings>();
        s->MyIpAddress = server.url(kOne);
        s->FreeGeoIpAddress = server.url("/two");
        s->IpApiAddress = server.url("/three/");
        s->SeeIpAddress = server.url("/four");
        s->FreeGeoIpApiKey = kKey;
        // Low enough for the size cases to pass it with short strings; an answer of exactly 4096
        // bytes is still accepted.
        s->MaxAnswerBytes = 4096;
        // Kept so that a test can change this same record and hand it to the provider again.
        settings = s;
        XQ::Social::SetLocationSettings(settings);
        SystemCulture::SetOverride(CultureInfo{"ar-SA", "SA"});
    }
    // For look-ups that are expected to succeed, since the result is read straight after draining;
    // tests that expect a faulted task call the provider themselves.
    LocationInfo Lookup(bool fallback) {
        auto task = UserLocationProvider::GetUserLocationInfo(fallback);
        Drain();
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.Error();
        return task.Result();
    }
    std::shared_ptr<UserLocationSettings> settings;
};

}  // namespace

TEST_F(GeolocationTest, TheFirstServiceWithACodeWinsAndTheRestAreNotAsked) {
    server.Reply(kOne, HttpTestReply::Text("down", 503));
    server.Reply(kTwo, HttpTestReply::Json(R"({"ip":"1.2.3.4","country_code":"JO","country_name":"Jordan",)"
                                           R"("city":"Amman","time_zone":"Asia/Amman","latitude":31.95,"longitude":35.93})"));
    server.Reply(kThree, HttpTestReply::Json(R"({"countryCode":"EG"})"));
    const LocationInfo info = Lookup(true);
    EXPECT_EQ(info.CountryCode, "JO");
    EXPECT_EQ(info.Country, "Jordan");
    EXPECT_EQ(info.City, "Amman");
    EXPECT_EQ(info.TimeZone, "Asia/Amman");
    EXPECT_EQ(info.Latitude, 31.0);  // the service's whole-number field, cut
    EXPECT_EQ(info.Longitude, 35.0);
    EXPECT_EQ(server.requestCount(kOne), 1);
    EXPECT_EQ(server.requestCount(kTwo), 1);
    // The walk stopped at the second service, so the EG scripted for the third stays unread.
    EXPECT_EQ(server.requestCount(kThree), 0);
    EXPECT_EQ(server.requestCount(kFour), 0);
    // Index 1 is the second request of the walk; index 0 went to kOne, which answered 503.
    EXPECT_EQ(server.requests().at(1).param("apikey"), kKey);
}

// Three look-ups move the winner along the list by spoiling the services in front of it. The code
// arrives as cc, countryCode or country_code depending on the service, and a text field that a
// service does not send becomes N/A.
TEST_F(GeolocationTest, EachServiceIsAskedAndMappedInItsOwnWay) {
    server.Reply(kOne, HttpTestReply::Json(R"({"ip":"1.2.3.4","country":"Saudi Arabia","cc":"SA"})"));
    LocationInfo info = Lookup(false);
    EXPECT_EQ(info.City, "N/A");
    EXPECT_EQ(info.Country, "Saudi Arabia");
    EXPECT_EQ(info.CountryCode, "SA");
    EXPECT_EQ(info.TimeZone, "N/A");
    EXPECT_EQ(server.requestCount(kTwo), 0);

    server.Reply(kOne, HttpTestReply::Json(R"({"cc":""})"));  // empty: the next one is asked
    server.Reply(kTwo, HttpTestReply::Text("", 500));
    server.Reply(kThree, HttpTestReply::Json(R"({"city":"Cairo","country":"Egypt","countryCode":"EG",)"
                                             R"("lat":30.05,"lon":31.25,"timezone":"Africa/Cairo"})"));
    info = Lookup(false);
    EXPECT_EQ(info.CountryCode, "EG");
    EXPECT_EQ(info.Latitude, 30.05);
    // The walk ended at the third service, so the last request is the one that carries its field
    // list.
    EXPECT_EQ(server.requests().back().param("fields"), "status,message,country,countryCode,city,lat,lon,timezone");

    server.Reply(kThree, HttpTestReply::Text("", 404));
    server.Reply(kFour, HttpTestReply::Json(R"({"country":"Morocco","country_code":"MA","city":"Rabat",)"
                                            R"("latitude":34,"longitude":-6,"timezone":"Africa/Casablanca"})"));
    // The empty code at kOne and the 500 at kTwo are still scripted, so only the fourth service is
    // left to answer.
    info = Lookup(false);
    EXPECT_EQ(info.CountryCode, "MA");
    EXPECT_EQ(info.Longitude, -6.0);

    // The code-only walk follows the same order.
    auto code = UserLocationProvider::GetCountryCodeAsync(false);
    Drain();
    EXPECT_EQ(code.Result(), "MA");
}

TEST_F(GeolocationTest, WhenNoneAnswersTheSystemRegionIsTheLastFallback) {
    // Nothing scripted: every service answers 404.
    LocationInfo info = Lookup(true);
    // The culture fills two fields: its name goes in as the country and its region as the code.
    EXPECT_EQ(info.Country, "ar-SA");
    EXPECT_EQ(info.CountryCode, "SA");
    EXPECT_EQ(info.City, "N/A");
    // Without the fallback the task still succeeds, and the placeholders XX, N/A and 0 tell the
    // caller that nothing was found.
    info = Lookup(false);
    EXPECT_EQ(info.Country, "N/A");
    EXPECT_EQ(info.CountryCode, "XX");
    EXPECT_EQ(info.Latitude, 0.0);

    SystemCulture::SetOverride(CultureInfo{});  // no region: the look-up fails
    // Both forms run out of sources here, so they fault instead of giving the placeholders that
    // fallback false gives.
    auto task = UserLocationProvider::GetUserLocationInfo(true);
    auto code = UserLocationProvider::GetCountryCodeAsync(true);
    Drain();
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_TRUE(code.IsFaulted());
}

TEST_F(GeolocationTest, HostileAnswersGiveNothing) {
    struct Case {
        const char* why;
        HttpTestReply reply;
        bool endsLookup;  // an answer that is not JSON ends the look-up
    };
    // Two outcomes are told apart. An object with a bad code, or an answer over the limit, is
    // passed over and the walk goes on; text that is not a JSON object faults the task at the
    // first service.
    const Case cases[] = {
        {"a code that is a path", HttpTestReply::Json(R"({"cc":"../"})"), false},
        {"lower case", HttpTestReply::Json(R"({"cc":"sa"})"), false},
        {"three letters", HttpTestReply::Json(R"({"cc":"SAU"})"), false},
        {"a code of another type", HttpTestReply::Json(R"({"cc":12})"), false},
        {"larger than the limit", HttpTestReply::Json(R"({"cc":"SA","pad":")" + std::string(5000, 'x') + "\"}"), false},
        {"not JSON", HttpTestReply::Text("<html>sign in to the hotel network</html>"), true},
        {"JSON but no object", HttpTestReply::Json(R"(["SA"])"), true},
    };
    for (const Case& c : cases) {
        // Request counts add up across look-ups, so they are cleared to make the checks below hold
        // for this case alone.
        server.ClearRequests();
        server.Reply(kOne, c.reply);
        auto task = UserLocationProvider::GetUserLocationInfo(false);
        Drain();
        if (c.endsLookup) {
            EXPECT_TRUE(task.IsFaulted()) << c.why;
            EXPECT_EQ(server.requestCount(kTwo), 0) << c.why;
        } else {
            ASSERT_TRUE(task.IsCompletedSuccessfully()) << c.why;
            EXPECT_EQ(task.Result().CountryCode, "XX") << c.why;  // nothing taken from it
            EXPECT_EQ(server.requestCount(kFour), 1) << c.why;    // the others were asked
        }
    }
    // Just inside the size limit the same answer is used.
    server.Reply(kOne, HttpTestReply::Json(R"({"cc":"SA","pad":")" + std::string(4096 - 20, 'x') + "\"}"));
    // The text around the padding takes 20 bytes, 18 before it and 2 after, so this answer is
    // exactly 4096 bytes long.
    EXPECT_EQ(Lookup(false).CountryCode, "SA");
}

TEST_F(GeolocationTest, ThePlayersRecordStoresOnlyAPlainCode) {
    struct Case {
        const char* why;
        HttpTestReply reply;
        std::string stored;  // what the look-up gives the record; empty for nothing
    };
    // With a region set, a refused code would come back as that region and hide the refusal.
    SystemCulture::SetOverride(CultureInfo{});  // no region to fall back on
    const Case cases[] = {
        {"a plain code", HttpTestReply::Json(R"({"cc":"KW"})"), "KW"},
        {"a path as the code", HttpTestReply::Json(R"({"cc":"../"})"), ""},
        {"not JSON", HttpTestReply::Text("nope"), ""},
        {"huge", HttpTestReply::Json(R"({"cc":"KW","pad":")" + std::string(100000, 'x') + "\"}"), ""},
    };
    for (const Case& c : cases) {
        server.Reply(kOne, c.reply);
        // What the record's country check asks for.
        auto task = LocationInfo::FetchAsync(true);
        Drain();
        // The result is read only from a task that succeeded; a faulted one counts as nothing to
        // store.
        const std::string got = task.IsCompletedSuccessfully() ? task.Result().CountryCode : "";
        EXPECT_EQ(got, c.stored) << c.why;
    }
}

TEST_F(GeolocationTest, ShippedSettingsNeverCallOut) {
    const auto shipped = engine::Resources::Load<UserLocationSettings>("UserLocationSettings");
    ASSERT_TRUE(shipped);
    XQ::Social::SetLocationSettings(shipped);
    auto task = UserLocationProvider::GetUserLocationInfo(true);
    // Checked without Drain, because a walk that sends nothing finishes inside the call; the SA
    // below then comes from the culture override.
    EXPECT_TRUE(sent.empty());  // not one request
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result().CountryCode, "SA");

    // A service at a real address but without a well-formed key is skipped as well.
    settings->MyIpAddress = "https://x.INVALID.";
    settings->FreeGeoIpApiKey = "not-a-key";
    settings->IpApiAddress = "";
    settings->SeeIpAddress = "http://invalid";
    XQ::Social::SetLocationSettings(settings);
    UserLocationProvider::GetUserLocationInfo(true);
    EXPECT_TRUE(sent.empty());
}

TEST(SystemCultureTest, LocaleNames) {
    struct Case {
        const char* locale;
        const char* name;
        const char* region;
    };
    // The encoding and the @ part are dropped, the underscore becomes a hyphen and the region is
    // put in capitals, so en_us gives en-US. C and POSIX name no culture. A region that is not two
    // letters, such as 419, is left out and the name shrinks to the language.
    for (const Case& c : {Case{"ar_SA.UTF-8", "ar-SA", "SA"}, Case{"en_us", "en-US", "US"},
                          Case{"de_DE@euro", "de-DE", "DE"}, Case{"C.UTF-8", "", ""}, Case{"POSIX", "", ""},
                          Case{"", "", ""}, Case{"en", "en", ""}, Case{"es_419", "es", ""},
                          Case{"x_../", "x", ""}}) {
        const CultureInfo got = SystemCulture::FromLocaleName(c.locale);
        EXPECT_EQ(got.Name, c.name) << c.locale;
        EXPECT_EQ(got.Region, c.region) << c.locale;
    }
}

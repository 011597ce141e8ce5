/*
 * Checks how locale strings turn into a culture and region, how platform names and the platform
 * override behave, and how the Java bridge answers calls from a settings file or from classes
 * registered in code. Cases mostly sit in tables that a loop runs through, with the expected text
 * or a null where nothing should come back. Bridge messages are queued, so a test sends or calls
 * first, steps the player loop once, and then reads what arrived. Platform, listeners and
 * registered classes are shared static state, which is why the fixture resets the loop on both
 * sides of a test.
 */
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Culture.h"
#include "engine/platform/JavaBridge.h"

using namespace engine;

namespace {
// The override survives Application::Reset, as the platform test below shows, so TearDown clears
// it explicitly; otherwise a test that stops early would leave its platform to the next one.
struct RegionTest : ::testing::Test {
    void SetUp() override { PlayerLoop::ResetAll(); }
    void TearDown() override {
        Application::set_platformOverride(std::nullopt);
        PlayerLoop::ResetAll();
    }
};
}  // namespace

TEST_F(RegionTest, CultureAndRegionFromALocale) {
    struct Case {
        const char* locale;
        const char* name;  // nullptr: no culture
        const char* region;
    };
    // An underscore or a hyphen may separate the parts, anything from '.' or '@' on is dropped,
    // and the region is upper-cased, so "de_de@euro" gives "de-DE". The language needs two or
    // three letters: "fil" passes, "a" and "arab" do not. A region is two letters or three digits;
    // "419" stays in the name but leaves the region field empty, since it is no country code.
    const Case cases[] = {
        {"ar_SA.UTF-8", "ar-SA", "SA"},
        {"en_US", "en-US", "US"},
        {"de_de@euro", "de-DE", "DE"},
        {"fil_PH.UTF-8", "fil-PH", "PH"},
        {"de", "de", ""},
        {"es_419.UTF-8", "es-419", ""},
        {"ar-EG", "ar-EG", "EG"},
        {"C", nullptr, ""},
        {"POSIX", nullptr, ""},
        {"C.UTF-8", nullptr, ""},
        {"", nullptr, ""},
        {"a_SA", nullptr, ""},
        {"arab_SA", nullptr, ""},
        {"ar_S", nullptr, ""},
        {"ar_SAU", nullptr, ""},
        {"ar_", nullptr, ""},
        {"12_34", nullptr, ""},
        {"ar_S1", nullptr, ""},
        {".UTF-8", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        auto culture = Culture::FromLocale(c.locale);
        // A null name means there is no culture to look into, so the case ends before the
        // dereferences below.
        if (!c.name) {
            EXPECT_FALSE(culture);
            continue;
        }
        ASSERT_TRUE(culture);
        EXPECT_EQ(culture->name, c.name);
        EXPECT_EQ(culture->region, c.region);
    }
}

TEST_F(RegionTest, LcAllWinsOverLangAndEmptyOnesAreSkipped) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* name;
    };
    // An unset LC_ALL falls through to LANG, but an LC_ALL of "C" settles the matter: LANG's
    // "en_US" is not consulted.
    const Case cases[] = {
        {"ar_SA.UTF-8", "en_US.UTF-8", "ar-SA"},
        {"", "en_GB", "en-GB"},
        {nullptr, "fr_FR", "fr-FR"},
        {"C", "en_US", nullptr},  // LC_ALL set to the invariant locale: no culture
        {nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // The lookup is passed in, so the result does not depend on the environment of the machine
        // running the test. Variables other than these two read as unset.
        auto culture = Culture::FromEnvironment([&](const char* var) -> const char* {
            return std::string_view(var) == "LC_ALL" ? c.lcAll
                   : std::string_view(var) == "LANG" ? c.lang
                                                     : nullptr;
        });
        if (c.name) {
            ASSERT_TRUE(culture);
            EXPECT_EQ(culture->name, c.name);
        } else {
            EXPECT_FALSE(culture);
        }
    }
    // Current() takes this locale, so the region is SA whatever the machine is set to.
    Culture::SetLocaleForTesting("ar_SA.UTF-8");
    EXPECT_EQ(Culture::Current()->region, "SA");
}

TEST_F(RegionTest, PlatformsByNameAndTheOverride) {
    // Names match without regard to case and "ios" is an alias; a name that is not known gives
    // nullopt rather than a default platform.
    EXPECT_EQ(ParsePlatform("IPhonePlayer"), RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(ParsePlatform("ios"), RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(ParsePlatform("ANDROID"), RuntimePlatform::Android);
    EXPECT_EQ(ParsePlatform("windows"), std::nullopt);
    EXPECT_EQ(ParsePlatform(""), std::nullopt);
    // Round trip: the name printed for each of these platforms must parse back to the same value.
    for (auto p : {RuntimePlatform::LinuxPlayer, RuntimePlatform::Android, RuntimePlatform::Headless,
                   RuntimePlatform::IPhonePlayer})
        EXPECT_EQ(ParsePlatform(PlatformName(p)), p);

    Application::set_platform(RuntimePlatform::Headless);
    // While set, the override hides whatever set_platform stores, and neither a later set_platform
    // nor Reset lifts it. Clearing it brings LinuxPlayer out from underneath.
    Application::set_platformOverride(RuntimePlatform::IPhonePlayer);
    Application::set_platform(RuntimePlatform::LinuxPlayer);  // a runner's own choice does not undo it
    Application::Reset();
    EXPECT_EQ(Application::platform(), RuntimePlatform::IPhonePlayer);
    EXPECT_TRUE(Application::isMobilePlatform());
    Application::set_platformOverride(std::nullopt);
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
    EXPECT_FALSE(Application::isMobilePlatform());
}

TEST_F(RegionTest, ABridgeCallIsAnsweredFromTheSettingsFile) {
    const std::string cls = "com.xq.installReferrer.InstallReferrerHelper";
    std::vector<std::string> got;
    JavaMessages::Listen("[INSTALL_REFERRER_LOGGER]", "OnInfoReceived",
                         [&](const std::string& t) { got.push_back(t); });
    // The second and third arguments name the receiver and its method, so they must equal the pair
    // given to Listen above or the message would find no one.
    JavaObject helper(cls, {JavaBridge::CurrentActivity(), "[INSTALL_REFERRER_LOGGER]", "OnInfoReceived"});
    helper.Call("startConnection");
    EXPECT_TRUE(got.empty());  // delivered on the main thread at the next frame
    PlayerLoop::Step(1);
    ASSERT_EQ(got.size(), 1u);
    // The message has fields split by "||" and the first is compared. Without a separator, find
    // gives npos and substr returns the whole text, so the comparison still works.
    EXPECT_EQ(got[0].substr(0, got[0].find("||")), "desktop");
    EXPECT_NE(helper.Call<std::string>("getReferrerUrl").find("utm_source="), std::string::npos);
}

TEST_F(RegionTest, UnknownClassesMethodsAndMismatchesAreRefusedClearly) {
    const std::string cls = "com.xq.installReferrer.InstallReferrerHelper";
    // Turns a refusal into its message so that the table can search it. A call that goes through
    // yields "accepted", which contains none of the reasons and so fails its case with a readable
    // text.
    auto refused = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const JavaException& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // Built with valid arguments, so the method cases below can fail for their own reason alone.
    // Their lambdas hold it by reference, and it outlives the table.
    JavaObject helper(cls, {JavaBridge::CurrentActivity(), "r", "m"});
    struct Case {
        const char* name;
        std::function<void()> call;
        // A fragment of the message, not the whole of it, so the surrounding wording can change.
        const char* reason;
    };
    const Case cases[] = {
        {"unknown class", [] { JavaObject("com.example.Missing"); }, "no Java class \"com.example.Missing\""},
        {"unknown method", [&] { helper.Call("stopConnection"); }, "has no method \"stopConnection\""},
        {"constructor arguments",
         [&] {
             JavaObject(cls, {"r", "m"});
         },
         "takes 3 constructor arguments, given 2"},
        {"method arguments", [&] { helper.Call("getReferrerUrl", {int64_t{1}}); },
         "takes 0 arguments, given 1"},
        {"result type", [&] { helper.Call<int64_t>("getReferrerUrl"); }, "answered String, not long"},
        {"activity methods", [] { JavaBridge::CurrentActivity()->Call("finish"); },
         "has no method \"finish\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why = refused(c.call);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST_F(RegionTest, ClassesRegisteredInCodeWinAndMessagesWithoutAReceiverAreLogged) {
    struct Fixed : JavaInstance {
        JavaValue Call(const std::string& method, const std::vector<JavaValue>&) override {
            if (method == "getReferrerUrl") return std::string("from code");
            throw JavaException("no " + method);
        }
    };
    // The class from the settings file insists on three constructor arguments. This factory
    // ignores its arguments, so building the helper below with none already shows that the
    // registered class took over.
    JavaBridge::RegisterClass("com.xq.installReferrer.InstallReferrerHelper",
                              [](const std::vector<JavaValue>&) { return std::make_unique<Fixed>(); });
    JavaObject helper("com.xq.installReferrer.InstallReferrerHelper");
    EXPECT_EQ(helper.Call<std::string>("getReferrerUrl"), "from code");

    // Must exist before the step below, because the warning is looked for among the messages
    // logged during its life.
    LogCapture logs;
    JavaMessages::Send("nobody", "OnInfoReceived", "x");
    PlayerLoop::Step(1);
    EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "\"nobody\".OnInfoReceived has no receiver"), 1);
}

TEST_F(RegionTest, MalformedSettingsClassesAreLeftOutWithTheirReason) {
    struct Case {
        const char* classJson;
        const char* why;  // empty: taken
    };
    // Argument indexes count from 0, so with constructorArgs 2 the valid ones are 0 and 1;
    // methodFromArg 2 is one past the end and the whole class is refused.
    const Case cases[] = {
        {R"({"constructorArgs": 2, "methods": {"go": {"send": {"objectFromArg": 0, "methodFromArg": 1}}}})",
         ""},
        {R"({})", ""},
        {R"([])", "not an object"},
        {R"({"constructorArgs": -1})", "not a count"},
        {R"({"constructorArgs": "3"})", "not a count"},
        {R"({"methods": []})", "\"methods\" is not an object"},
        {R"({"methods": {"go": {"args": 1.5}}})", "not a count"},
        {R"({"constructorArgs": 2, "methods": {"go": {"send": {"objectFromArg": 0, "methodFromArg": 2}}}})",
         "outside its constructor arguments"},
        {R"({"constructorArgs": 2, "methods": {"go": {"send": {"objectFromArg": 0, "methodFromArg": 1, "text": 5}}}})",
         "not one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classJson);
        LogCapture logs;
        int taken = JavaBridge::ApplySettings(
            std::string(R"({"classes": {"com.example.C": )") + c.classJson + "}}", "test");
        // *c.why reads the first character, which is the terminator when no reason is given. So a
        // taken class expects a count of 1 and no error, a refused one 0 and exactly one error.
        EXPECT_EQ(taken, *c.why ? 0 : 1);
        EXPECT_EQ(logs.CountContaining(LogLevel::Error, c.why), *c.why ? 1 : 0);
    }
    LogCapture logs;
    // Text that does not parse is reported like a missing "classes" object: nothing is taken and
    // nothing is thrown.
    EXPECT_EQ(JavaBridge::ApplySettings("not json", "test"), 0);
    EXPECT_TRUE(logs.Contains("no \"classes\" object"));
}

/*
 * Logs events through AnalyticsMan and compares what reaches two receivers: the hosted side,
 * recorded with typed values in the fixture's hosted list, and the platform side, read back as
 * JSON from PlatformEvents(). The two Typed helpers turn hosted values into tagged strings, so a
 * wrong type fails a comparison just as a wrong value does. The remaining tests cover an event
 * logged while the dependency check is still pending, and a button component that logs on click.
 */
#include <variant>

#include "OnlineTest.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "game/Firebase/AnalyticsEventBttn.h"

using engine::backend::AnalyticsValue;
using XQ::AnalyticsMan;

namespace {
// "t:" text, "i:" 64-bit integer, "d:" double.
std::string Typed(const AnalyticsValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "t:" + *s;
    if (auto* i = std::get_if<int64_t>(&v)) return "i:" + std::to_string(*i);
    // std::get throws if the value holds another alternative, so an unexpected type fails the
    // test. std::to_string writes six decimals, which is why 2.5 is expected as d:2.500000.
    return "d:" + std::to_string(std::get<double>(v));
}
std::vector<std::string> Typed(const HostedEvent& e) {
    std::vector<std::string> out;
    for (const auto& p : e.params) out.push_back(p.name + "=" + Typed(p.value));
    return out;
}
}  // namespace

TEST_F(OnlineTest, EveryOverloadReachesBothServicesWithItsTypes) {
    struct Case {
        const char* name;
        std::function<void()> log;
        std::vector<std::string> hostedParams;
        const char* platformData;
    };
    const std::vector<Case> cases = {
        {"main_play_bttn", [] { AnalyticsMan::LogEvent("main_play_bttn"); }, {}, "{}"},
        {"text", [] { AnalyticsMan::LogEvent("text", "placement", "load_scene"); }, {"placement=t:load_scene"},
         R"({"placement":"load_scene"})"},
        {"real", [] { AnalyticsMan::LogEvent("real", "v", 2.5); }, {"v=d:2.500000"}, R"({"v":2.5})"},
        {"long", [] { AnalyticsMan::LogEvent("long", "v", int64_t{5000000000}); }, {"v=i:5000000000"},
         R"({"v":5000000000})"},
        {"int", [] { AnalyticsMan::LogEvent("int", "v", int32_t{-7}); }, {"v=i:-7"}, R"({"v":-7})"},
        {"list",
         [] {
             // Here the two sides differ: the hosted side gets the text null for both the empty
             // value and the empty string, and the text true for the boolean, while the platform
             // JSON keeps null, "" and true.
             AnalyticsMan::LogEvent("list", {{"a", int32_t{3}},
                                             {"b", std::monostate{}},
                                             AnalyticsMan::Parameter::Other("c", true),
                                             AnalyticsMan::Parameter::Other("d", ""),
                                             {"e", "x"}});
         },
         {"a=i:3", "b=t:null", "c=t:true", "d=t:null", "e=t:x"},
         R"({"a":3,"b":null,"c":true,"d":"","e":"x"})"},
    };
    for (const Case& c : cases) c.log();
    // The sizes are asserted because the loop below pairs both lists with the cases by index.
    ASSERT_EQ(hosted.size(), cases.size());
    const auto platform = PlatformEvents();
    ASSERT_EQ(platform.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(hosted[i].name, platform[i]["name"]);
        EXPECT_EQ(Typed(hosted[i]), cases[i].hostedParams);
        EXPECT_EQ(platform[i]["data"].dump(), cases[i].platformData);  // unconverted, in order
    }
}

TEST_F(OnlineTest, BeforeTheBackendIsReadyEventsReachOnlyThePlatform) {
    answerAtOnce = false;
    AnalyticsMan::LogEvent("early_event");  // makes the manager, whose check is still running
    ASSERT_TRUE(pendingCheck);
    EXPECT_FALSE(AnalyticsMan::HostedServicesReady());
    Answer(engine::backend::DependencyStatus::Available);
    AnalyticsMan::LogEvent("later_event");
    ASSERT_EQ(hosted.size(), 1u);  // nothing was queued for the hosted side
    EXPECT_EQ(hosted[0].name, "later_event");
    EXPECT_EQ(PlatformEvents().size(), 2u);
}

TEST_F(OnlineTest, AButtonLogsItsEventOnEveryClick) {
    engine::GameObject* go = engine::GameObject::Create("Play");
    auto* button = go->AddComponent<engine::Button>();
    auto* logger = go->AddComponent<XQ::AnalyticsEventBttn>();
    logger->EventName = "main_play_bttn";
    // No frame runs before this click, so the logger must be listening as soon as it is added, and
    // must read EventName at the click, since the name was set after AddComponent.
    button->onClick.Invoke();
    button->onClick.Invoke();
    ASSERT_EQ(hosted.size(), 2u);
    EXPECT_EQ(hosted[1].name, "main_play_bttn");
}

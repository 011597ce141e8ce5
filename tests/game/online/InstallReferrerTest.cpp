/*
 * Drives InstallReferrerLogger with a fake native helper and checks what it parses, logs and
 * remembers. The fixture's factory hands the logger a FakeHelper that answers as soon as it is
 * started, so one frame carries a reply from the helper through OnInfoReceived to a
 * cross_promo_install event and a stored flag. The tests set reply before Run, since the factory
 * copies it into the helper it makes. Separate tests cover a run with the flag already set, a
 * factory that throws, and the query string parser by itself.
 */
#include <stdexcept>

#include "OnlineTest.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/Firebase/Cross-Promotion-Tracking/InstallReferrerLogger.h"

using XQ::InstallReferrerLogger;

namespace {

// The phone's helper: records what it was made with and answers when started.
struct FakeHelper : XQ::InstallReferrerNative::Helper {
    std::function<void(const std::string&)> answer;
    std::string reply;
    int starts = 0;
    void StartConnection() override {
        ++starts;
        // The answer comes inside the start call, so the logger has to cope with a reply before
        // StartConnection returns. An empty reply means that the helper stays silent.
        if (!reply.empty()) answer(reply);
    }
    std::string GetReferrerUrl() override { return "utm_source=x"; }
};

class ReferrerTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        // The factory keeps the receiver and method names it was given, which the native side
        // would use to address its answer, and counts helpers so that a test can prove none was
        // made.
        XQ::InstallReferrerNative::SetFactory([this](const std::string& receiver, const std::string& method,
                                                     std::function<void(const std::string&)> answer) {
            ++made;
            receiverName = receiver;
            methodName = method;
            helper = std::make_shared<FakeHelper>();
            helper->answer = std::move(answer);
            helper->reply = reply;
            return helper;
        });
    }
    // A logger under a parent, as a scene might place it; its scene starts on the next frame.
    engine::Ref<InstallReferrerLogger> Run() {
        // Returns a Ref instead of a plain pointer because the logger may remove itself, and the
        // caller can then see the reference read as null.
        engine::GameObject* parent = engine::GameObject::Create("Managers");
        engine::GameObject* go = engine::GameObject::Create("Referrer");
        go->transform()->SetParent(parent->transform());
        engine::Ref<InstallReferrerLogger> logger(go->AddComponent<InstallReferrerLogger>());
        Frames(1);
        return logger;
    }
    // Flattens the parameters of all matching events in order, so a second event would show up as
    // five more entries.
    std::vector<std::string> CrossPromoValues() const {
        std::vector<std::string> out;
        for (const HostedEvent& e : hosted)
            if (e.name == "cross_promo_install")
                for (const auto& p : e.params) out.push_back(p.name + "=" + std::get<std::string>(p.value));
        return out;
    }
    int made = 0;
    std::string receiverName, methodName, reply;
    std::shared_ptr<FakeHelper> helper;
};

}  // namespace

TEST_F(ReferrerTest, AnswersAreParsedLoggedAndFlaggedOnce) {
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::string> values;  // empty: no event
        bool flagged;
    };
    // A reply is split at the double bar: 1.0||utm_source=banner gives version 1.0 and a query
    // string. The value repeats the campaign, and each missing field is sent as the text null. A
    // single bar is no separator, so that reply logs nothing and leaves the flag unset.
    const std::vector<Case> cases = {
        {"campaign decoded", "1.0||utm_source=banner&utm_medium=game&utm_campaign=summer%20promo",
         {"value=summer promo", "source=banner", "medium=game", "campaign=summer promo", "version=1.0"}, true},
        {"no utm fields", "2.1||gclid=abc",
         {"value=null", "source=null", "medium=null", "campaign=null", "version=2.1"}, true},
        {"parts after the second ignored", "3||utm_source=s||junk",
         {"value=null", "source=s", "medium=null", "campaign=null", "version=3"}, true},
        {"no separator", "1.0|utm_source=banner", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh fixture, because a flag left by the previous case would keep the
        // logger from asking for a helper. The reply is set afterwards, before the object starts.
        TearDown();
        SetUp();
        reply = c.reply;
        InstallReferrerLogger* logger = Run().get();
        ASSERT_NE(logger, nullptr);
        EXPECT_EQ(receiverName, "[INSTALL_REFERRER_LOGGER]");
        EXPECT_EQ(methodName, "OnInfoReceived");
        EXPECT_EQ(logger->gameObject()->name(), "[INSTALL_REFERRER_LOGGER]");
        EXPECT_EQ(logger->transform()->parent(), nullptr);  // detached from its parent
        EXPECT_EQ(CrossPromoValues(), c.values);
        EXPECT_EQ(InstallReferrerLogger::logged(), c.flagged);
        // The stored value must agree with the flag in memory, as it is what a later run relies
        // on.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("i_lo_gg_e__AAd", 0), c.flagged ? 1 : 0);
        EXPECT_EQ(logs.Contains("[XQ][InstallReferrer] Invalid combined Info!, info: " + c.reply), !c.flagged);
        EXPECT_EQ(logs.Contains("[XQ][InstallReferrer] Logged."), c.flagged);
    }
}

TEST_F(ReferrerTest, TheFlagIsSetOnceAndLaterRunsMakeNoHelper) {
    reply = "1.0||utm_campaign=a";
    InstallReferrerLogger* logger = Run().get();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(made, 1);
    // Called directly, as the native side would do, with another campaign; the flag set by the
    // first answer must stop it.
    logger->OnInfoReceived("1.0||utm_campaign=b");  // a second answer in the same run
    EXPECT_EQ(CrossPromoValues().size(), 5u);       // one event only
    // A later run: the flag is in storage, so the object removes itself and asks the phone nothing.
    engine::Ref<InstallReferrerLogger> again = Run();
    // One more frame lets the removal finish before the reference is checked.
    Frames(1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(again.get(), nullptr);
}

TEST_F(ReferrerTest, AHelperThatCannotBeMadeIsLoggedAndLeft) {
    // Replaces the fixture's factory before the logger starts, so the exception is thrown while
    // the logger is making its helper.
    XQ::InstallReferrerNative::SetFactory([](const std::string&, const std::string&,
                                             std::function<void(const std::string&)>)
                                              -> std::shared_ptr<XQ::InstallReferrerNative::Helper> {
        throw std::runtime_error("no activity");
    });
    InstallReferrerLogger* logger = Run().get();
    ASSERT_NE(logger, nullptr);
    EXPECT_TRUE(logs.Contains("[XQ][InstallReferrer] Exception thrown while trying to start the "
                              "InstallReferrerHelper native object, e: no activity"));
    // With no helper to ask, the referrer is empty text and the call must not throw.
    EXPECT_EQ(logger->GetInstallReferrer(), "");
    EXPECT_FALSE(InstallReferrerLogger::logged());
}

TEST_F(ReferrerTest, QueryStringsSplitAtTheFirstEqualsAndDropEmptyPieces) {
    struct Case {
        std::string url;
        std::map<std::string, std::string> pairs;
    };
    // All leading question marks are dropped, and b=c stays whole because only the first equals
    // sign splits. A repeated key keeps its last value, a piece without an equals sign is dropped,
    // and =v is kept under an empty key. In the third case %41 becomes A.
    const std::vector<Case> cases = {
        {"?utm_source=a&&utm_campaign=b=c", {{"utm_source", "a"}, {"utm_campaign", "b=c"}}},
        {"??a=1&a=2&flag&=v", {{"a", "2"}, {"", "v"}}},
        {"k%20x=%41%zz%", {{"k%20x", "A%zz%"}}},  // keys are not decoded; broken escapes stay
        {"", {}},
        {"???", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(InstallReferrerLogger::ParseQueryString(c.url), c.pairs);
    }
}

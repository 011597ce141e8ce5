/*
 * Drives the connectivity checker over a scripted network, where the test sets reachability and
 * ping answers and moves time by stepping the player loop. A check looks at reachability first and
 * pings the next address in its list only if there is a network. The outcome sets the latency and
 * the connected state, and a change of state is announced through an event that the tests record
 * in order. The backend must be in place before the checker is created, because creation begins
 * the first check.
 */
#include <memory>
#include <stdexcept>
#include <vector>

#include "Common2Test.h"
#include "engine/core/Log.h"
#include "engine/http/Network.h"
#include "game/Common/Util/InternetChecker.h"
#include "tests/engine/http/ScriptedNetwork.h"

using engine::NetworkReachability;
using XQ::Common::InternetChecker;

class InternetCheckerTest : public Common2Test {
protected:
    void SetUp() override {
        Common2Test::SetUp();
        net = std::make_shared<engine::testing::ScriptedNetwork>();
        engine::Network::SetBackend(net);
    }
    void TearDown() override {
        // The world is reset while the scripted backend is still installed; the default one
        // returns only afterwards.
        Common2Test::TearDown();
        engine::Network::ResetBackend();
    }
    // Creates the checker, then records its announcements. Adding the handler after creation loses
    // nothing, because announcements arrive in a later frame. The handler holds its own shared
    // pointer, so the vector stays valid for as long as the handler exists.
    InternetChecker* Start() {
        InternetChecker* c = InternetChecker::Instance();
        events = std::make_shared<std::vector<bool>>();
        auto e = events;
        InternetChecker::OnInternetStateChange.Add([e](bool on) { e->push_back(on); });
        return c;
    }
    static void Frames(int n) { engine::PlayerLoop::Step(n, 1.0f / 60.0f); }
    std::shared_ptr<engine::testing::ScriptedNetwork> net;
    std::shared_ptr<std::vector<bool>> events;
};

TEST_F(InternetCheckerTest, OfflineThenOnlineThenTimeoutAndRecovery) {
    net->set_reachability(NetworkReachability::NotReachable);
    InternetChecker* checker = Start();
    Frames(2);
    EXPECT_EQ(*events, std::vector<bool>{false});
    EXPECT_FALSE(InternetChecker::IsConnected());
    EXPECT_EQ(checker->Latency, -1);
    // With no network the check ends before any ping is started, and latency stays at -1, the
    // value for no answer.
    EXPECT_EQ(net->pingCount(), 0);
    engine::PlayerLoop::StepSeconds(41);  // the periodic check, still offline: nothing new
    EXPECT_EQ(events->size(), 1u);

    // The network is back; the next periodic check pings and the answer comes in 30 ms.
    net->set_reachability(NetworkReachability::LocalAreaNetwork);
    engine::PlayerLoop::StepSeconds(40);
    ASSERT_EQ(net->pingCount(), 1);
    net->Answer(0, 30);
    Frames(3);
    EXPECT_EQ(*events, (std::vector<bool>{false, true}));
    EXPECT_TRUE(InternetChecker::IsConnected());
    EXPECT_EQ(checker->Latency, 30);
    EXPECT_EQ(net->livePings(), 0);  // each check lets go of its ping

    // Reachable but the next ping never answers: offline after the time-out, and the next
    // address is tried at once.
    engine::PlayerLoop::StepSeconds(40 + 5.5f);
    EXPECT_EQ(*events, (std::vector<bool>{false, true, false}));
    // Ping 0 was answered, ping 1 timed out, and ping 2 followed without waiting for another
    // 40-second interval.
    ASSERT_EQ(net->pingCount(), 3);
    EXPECT_EQ(net->pingedAddresses()[2], checker->PingAddresses[2]);
    net->Answer(2, 12);
    Frames(3);
    EXPECT_EQ(*events, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(checker->Latency, 12);
}

TEST_F(InternetCheckerTest, ConcurrentCallersShareOnePing) {
    InternetChecker* checker = Start();  // its first check is under way
    // Both calls join the check already running, so one answer completes both tasks.
    auto a = checker->CheckConnectivity();
    auto b = checker->CheckConnectivity();
    EXPECT_TRUE(InternetChecker::IsCheckingForInternet());
    Frames(2);
    EXPECT_EQ(net->pingCount(), 1);
    net->Answer(0, 25);
    Frames(2);
    ASSERT_TRUE(a.IsCompletedSuccessfully());
    ASSERT_TRUE(b.IsCompletedSuccessfully());
    EXPECT_TRUE(a.Result());
    EXPECT_TRUE(b.Result());
    EXPECT_EQ(net->pingCount(), 1);
}

TEST_F(InternetCheckerTest, AddressesRotateAndAZeroTimeIsNoAnswer) {
    net->set_autoAnswer(-1);  // every ping ends with no answer
    InternetChecker* checker = Start();
    ASSERT_EQ(checker->PingAddresses.size(), 12u);
    // Forty frames last about 0.67 s, far less than the periodic interval, so these pings are
    // immediate retries. Each failure moves to the next address, and the thirteenth ping wraps
    // round to the first.
    Frames(40);
    auto pinged = net->pingedAddresses();
    ASSERT_GE(pinged.size(), 13u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(pinged[i], checker->PingAddresses[i]);
    EXPECT_EQ(pinged[12], pinged[0]);
    EXPECT_EQ(*events, std::vector<bool>{false});  // announced once
    EXPECT_EQ(checker->Latency, -1);

    // A time of 0 is treated like -1, so the state stays offline until the answer of 7 ms.
    net->set_autoAnswer(0);
    Frames(4);
    EXPECT_FALSE(InternetChecker::IsConnected());
    net->set_autoAnswer(7);
    Frames(4);
    EXPECT_TRUE(InternetChecker::IsConnected());
    EXPECT_EQ(*events, (std::vector<bool>{false, true}));
}

TEST_F(InternetCheckerTest, StartsOnceWithOneHandlerAndOneTimer) {
    InternetChecker* checker = Start();
    EXPECT_TRUE(checker->isInitialized());
    checker->Init();                                                // no second set-up
    EXPECT_EQ(InternetChecker::OnInternetStateChange.count(), 2u);  // its own and the test's
    net->Answer(0, 10);
    Frames(2);
    // Long enough for one 40-second interval but not two, so exactly one ping is added to the
    // first.
    engine::PlayerLoop::StepSeconds(40.5f);
    EXPECT_EQ(net->pingCount(), 2);  // one periodic check per interval
}

TEST_F(InternetCheckerTest, DroppedNetworkIsReportedAtOnce) {
    InternetChecker* checker = Start();
    net->Answer(0, 10);
    Frames(3);
    ASSERT_TRUE(InternetChecker::IsConnected());
    net->set_reachability(NetworkReachability::NotReachable);
    auto task = checker->CheckConnectivity();
    // The offline result needs no ping, so the task is complete on return, before any frame is
    // stepped. The event still waits for the next frame.
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_FALSE(task.Result());
    EXPECT_FALSE(InternetChecker::IsConnected());  // not only once the event arrives
    Frames(1);
    EXPECT_EQ(*events, (std::vector<bool>{true, false}));
}

namespace {
// Reports a reachable network so that the check gets as far as starting a ping, and fails there.
class ThrowingNetwork : public engine::NetworkBackend {
public:
    engine::NetworkReachability reachability() override {
        return engine::NetworkReachability::LocalAreaNetwork;
    }
    std::unique_ptr<engine::PingProbe> StartPing(const std::string&) override {
        throw std::runtime_error("no sockets");
    }
};
}  // namespace

TEST_F(InternetCheckerTest, AFailingCheckDoesNotLeaveTheCheckerStuck) {
    engine::Network::SetBackend(std::make_shared<ThrowingNetwork>());
    engine::LogCapture log;
    InternetChecker* checker = Start();
    auto failed = checker->CheckConnectivity();
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_EQ(failed.Error(), "no sockets");
    // A failed check must clear this flag; otherwise later callers would wait on a check that can
    // no longer finish.
    EXPECT_FALSE(InternetChecker::IsCheckingForInternet());
    EXPECT_GE(log.CountContaining("no sockets"), 1);

    engine::Network::SetBackend(net);
    // Starts a fresh check on the working backend, whose first ping this is, since the failed
    // attempts never reached it.
    auto next = checker->CheckConnectivity();
    EXPECT_TRUE(InternetChecker::IsCheckingForInternet());
    Frames(1);
    ASSERT_EQ(net->pingCount(), 1);
    net->Answer(0, 15);
    Frames(2);
    ASSERT_TRUE(next.IsCompletedSuccessfully());
    EXPECT_TRUE(next.Result());
}

// The server core driven directly, with a fake transport and a hand-stepped clock.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "engine/core/Log.h"
#include "engine/net/ServerClock.h"
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"
#include "services/room/RoomServerCore.h"
#include "tests/services/room/FakeTransport.h"

namespace roomtest {
namespace {

using namespace engine::net;
using roomsvc::ConnId;

class RoomCoreTest : public ::testing::Test {
protected:
    FakeTransport transport;
    roomsvc::RoomServerCore core{{}, transport};
    engine::LogCapture logs;
    double now = 0;

    void Send(ConnId id, const WireWriter& w, std::uint8_t channel = 0) {
        core.OnReceive(id, channel, reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), now);
    }
    void Hello(ConnId id) {
        core.OnConnect(id, now);
        WireWriter w(RoomOp::Hello, 5);
        w.Int(kRoomProtocolVersion).Text("v1").Text("").Text("n").Text("user" + std::to_string(id));
        Send(id, w);
    }
    void Create(ConnId id, const std::string& name, int player_ttl = 0, int empty_ttl = 0) {
        WireWriter w(RoomOp::CreateRoom, 13);
        w.Text(name).Int(0).Bool(true).Bool(true).Bool(false).Bool(true).Int(player_ttl).Int(empty_ttl);
        w.Bool(true).Bool(true).Table({}).TextList({}).Text("");
        Send(id, w);
    }
    void Join(ConnId id, const std::string& name) {
        WireWriter w(RoomOp::JoinRoom, 2);
        w.Text(name).Text("");
        Send(id, w);
    }
    // Ops of everything sent to `id` so far.
    std::vector<RoomOp> Ops(ConnId id) {
        std::vector<RoomOp> out;
        for (const auto& p : transport.sent[id]) {
            std::string e;
            auto r = WireReader::Decode(p.data(), p.size(), WireLimits{}, &e);
            out.push_back(r ? r->op() : RoomOp::OpFailed);
        }
        return out;
    }
    int CountOp(ConnId id, RoomOp op) {
        auto ops = Ops(id);
        return static_cast<int>(std::count(ops.begin(), ops.end(), op));
    }
};

TEST_F(RoomCoreTest, NoClientActsForAnotherActor) {
    Hello(1);
    Hello(2);
    Create(1, "r");
    Join(2, "r");
    {  // actor 2 creates an object in actor 1's id range
        WireWriter w(RoomOp::Instantiate, 7);
        w.Int(1001).Text("Main-Character").Value(Vec3{}).Value(Quat{}).Int(0).Values({}).Bool(false);
        Send(2, w);
    }
    EXPECT_TRUE(logs.Contains("is not in the range of actor 2"));
    {  // actor 1 makes a real one; actor 2 streams for it and destroys it
        WireWriter w(RoomOp::Instantiate, 7);
        w.Int(1001).Text("Main-Character").Value(Vec3{}).Value(Quat{}).Int(0).Values({}).Bool(false);
        Send(1, w);
    }
    EXPECT_EQ(CountOp(2, RoomOp::Instantiated), 1);
    WireWriter stream(RoomOp::Stream, 2);
    stream.Int(1001).Values({1});
    Send(2, stream, 1);
    EXPECT_TRUE(logs.Contains("does not control object 1001"));
    EXPECT_EQ(CountOp(1, RoomOp::StreamEvent), 0);
    WireWriter destroy(RoomOp::Destroy, 1);
    destroy.Int(1001);
    Send(2, destroy);
    EXPECT_TRUE(logs.Contains("may not destroy object 1001"));
    // Room objects are the master's alone.
    WireWriter room_obj(RoomOp::Instantiate, 7);
    room_obj.Int(500).Text("Crown").Value(Vec3{}).Value(Quat{}).Int(0).Values({}).Bool(true);
    Send(2, room_obj);
    EXPECT_TRUE(logs.Contains("only the master creates room objects"));
    // Bad resource paths never get relayed.
    WireWriter bad(RoomOp::Instantiate, 7);
    bad.Int(2001).Text("../../etc/passwd").Value(Vec3{}).Value(Quat{}).Int(0).Values({}).Bool(false);
    Send(2, bad);
    EXPECT_TRUE(logs.Contains("bad resource path"));
    EXPECT_EQ(CountOp(1, RoomOp::Instantiated), 0);
    // The master (actor 1) may destroy it; then its owner leaving changes nothing more.
    Send(1, destroy);
    EXPECT_EQ(CountOp(2, RoomOp::Destroyed), 1);
}

TEST_F(RoomCoreTest, TimeToLivesOnTheServerClock) {
    Hello(1);
    Hello(2);
    Create(1, "r", /*player_ttl=*/1000, /*empty_ttl=*/500);
    Join(2, "r");
    core.OnDisconnect(2, now);  // a drop: held
    EXPECT_EQ(core.RoomActors("v1", "r"), (std::vector<int>{1, 2}));
    now = 0.9;
    core.Tick(now);
    EXPECT_EQ(core.RoomActors("v1", "r"), (std::vector<int>{1, 2}));
    now = 1.0;
    core.Tick(now);
    EXPECT_EQ(core.RoomActors("v1", "r"), (std::vector<int>{1}));
    EXPECT_EQ(CountOp(1, RoomOp::PlayerLeft), 2);  // inactive, then gone

    // The last player leaves: the room lives on for its empty-room time-to-live.
    WireWriter leave(RoomOp::LeaveRoom, 1);
    leave.Bool(false);
    Send(1, leave);
    EXPECT_EQ(core.stats().rooms, 1);
    now = 1.4;
    core.Tick(now);
    EXPECT_EQ(core.stats().rooms, 1);
    now = 1.5;
    core.Tick(now);
    EXPECT_EQ(core.stats().rooms, 0);
}

TEST_F(RoomCoreTest, PropertyTablesAndTheBufferAreBounded) {
    Hello(1);
    Create(1, "r");
    PropertyTable big;
    for (int i = 0; i < 64; ++i) big["k" + std::to_string(i)] = i;
    WireWriter fill(RoomOp::SetRoomProps, 1);
    fill.Table(big);
    Send(1, fill);
    EXPECT_EQ(CountOp(1, RoomOp::RoomPropsChanged), 1);
    WireWriter one_more(RoomOp::SetRoomProps, 1);
    one_more.Table({{"extra", 1}});
    Send(1, one_more);
    EXPECT_TRUE(logs.Contains("would hold more than 64 keys"));
    EXPECT_EQ(CountOp(1, RoomOp::RoomPropsChanged), 1);

    WireWriter call(RoomOp::Rpc, 5);
    call.Int(7).Text("M").Int(static_cast<int>(RpcTarget::AllBuffered)).Int(0).Values({});
    for (int i = 0; i < 4096; ++i) Send(1, call);
    EXPECT_FALSE(logs.Contains("the room's buffer is full"));  // exactly full is still taken
    Send(1, call);
    EXPECT_TRUE(logs.Contains("the room's buffer is full"));
}

}  // namespace
}  // namespace roomtest

namespace roomtest {
namespace {

TEST(RoomServerSettingsTest, FlagsAndFile) {
    roomsvc::RoomServerSettings s;
    EXPECT_EQ(s.bind_address, "127.0.0.1");  // loopback unless told otherwise
    std::string path = ::testing::TempDir() + "room_settings.txt";
    {
        std::ofstream out(path);
        out << "# room server\nport = 4000\nmax-users = 7  # cap\n";
    }
    std::string error;
    ASSERT_TRUE(s.ParseArgs({"--config", path, "--port", "4001"}, &error)) << error;
    EXPECT_EQ(s.port, 4001);  // later flags override the file
    EXPECT_EQ(s.max_users, 7);
    EXPECT_FALSE(s.ParseArgs({"--port", "70000"}, &error));
    EXPECT_FALSE(s.ParseArgs({"--colour", "red"}, &error));
    EXPECT_NE(error.find("unknown setting"), std::string::npos);
    EXPECT_FALSE(s.ParseArgs({"--port"}, &error));
    // Each range on both sides: the ends are taken, one past them is refused with the range.
    struct Row {
        const char* flag;
        const char* value;
        bool ok;
    };
    const Row rows[] = {
        {"--port", "0", true},
        {"--port", "65535", true},
        {"--port", "-1", false},
        {"--port", "65536", false},
        {"--max-connections", "1", true},
        {"--max-connections", "4095", true},
        {"--max-connections", "0", false},
        {"--max-connections", "4096", false},
        {"--max-users", "0", true},
        {"--max-users", "1000000", true},
        {"--max-users", "1000001", false},
        {"--peer-timeout-ms", "100", true},
        {"--peer-timeout-ms", "99", false},
        {"--peer-timeout-ms", "600000", true},
        {"--peer-timeout-ms", "600001", false},
        {"--max-rooms", "1", true},
        {"--max-rooms", "0", false},
        {"--max-rooms", "100000", true},
        {"--max-rooms", "100001", false},
    };
    for (const Row& r : rows) {
        roomsvc::RoomServerSettings fresh;
        error.clear();
        EXPECT_EQ(fresh.ParseArgs({r.flag, r.value}, &error), r.ok) << r.flag << " " << r.value;
        if (!r.ok) {
            EXPECT_NE(error.find("bad value '" + std::string(r.value) + "'"), std::string::npos) << error;
        }
    }
}


// The client's server clock fed by hand through its sample entry point: no network, no wall
// clock. Offsets worked out by hand: server time minus the middle of the round trip.
TEST(ServerClockTest, ShortestRoundTripSetsTheOffsetAndReadsNeverGoBack) {
    ServerClock clock;
    EXPECT_FALSE(clock.synced());
    EXPECT_EQ(clock.NowAt(50.0), 0.0);
    clock.AddSample(10.0, 10.2, 105.1);  // round trip 0.2, offset 95.0
    EXPECT_TRUE(clock.synced());
    EXPECT_NEAR(clock.NowAt(10.3), 105.3, 1e-9);
    clock.AddSample(11.0, 11.05, 106.045);  // round trip 0.05, offset 95.02: better
    EXPECT_NEAR(clock.round_trip(), 0.05, 1e-9);
    EXPECT_NEAR(clock.NowAt(11.1), 106.12, 1e-9);
    clock.AddSample(12.0, 12.5, 107.5);  // round trip 0.5: worse, the offset stays
    EXPECT_NEAR(clock.round_trip(), 0.05, 1e-9);
    EXPECT_NEAR(clock.NowAt(13.0), 108.02, 1e-9);
    // A better sample moves the offset back to 94.9; reads hold until the clock catches up.
    clock.AddSample(13.0, 13.01, 107.905);
    EXPECT_NEAR(clock.round_trip(), 0.01, 1e-9);
    EXPECT_NEAR(clock.NowAt(13.05), 108.02, 1e-9);
    EXPECT_NEAR(clock.NowAt(13.2), 108.1, 1e-9);
    // Samples that run backwards or hold no number are dropped where they enter.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double bad[][3] = {{14.0, 13.9, 200.0}, {14.0, 14.001, nan}, {14.0, inf, 200.0}, {nan, 14.0, 200.0},
                             {14.0, 14.001, inf}};
    for (const auto& b : bad) clock.AddSample(b[0], b[1], b[2]);
    EXPECT_NEAR(clock.round_trip(), 0.01, 1e-9);
    EXPECT_NEAR(clock.NowAt(14.0), 108.9, 1e-9);
}

TEST(ServerClockTest, TheBestSampleCountsForSixteenSamples) {
    ServerClock clock;
    clock.AddSample(0.0, 0.01, 100.005);  // round trip 0.01, offset 100
    auto worse = [&](int i) {             // round trip 0.3, offset 96
        const double t = 1.0 + i;
        clock.AddSample(t, t + 0.3, t + 0.15 + 96.0);
    };
    for (int i = 0; i < 15; ++i) worse(i);
    EXPECT_NEAR(clock.round_trip(), 0.01, 1e-9);  // 16 samples held: the best is still one
    worse(15);
    EXPECT_NEAR(clock.round_trip(), 0.3, 1e-9);  // the 17th pushes it out
    EXPECT_NEAR(clock.NowAt(200.0), 296.0, 1e-9);
}

}  // namespace
}  // namespace roomtest

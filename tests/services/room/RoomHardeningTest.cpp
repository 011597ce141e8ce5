// The room server against hostile clients: silent connections, buffer floods, guessed tokens and
// secrets, and players who reach for the master's rights. The core runs on a hand-stepped clock;
// the connection limits run against the ENet server on loopback.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Log.h"
#include "engine/net/Enet.h"
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"
#include "services/room/RoomServerCore.h"
#include "tests/services/room/FakeTransport.h"
#include "tests/services/room/RoomTestSupport.h"

namespace roomtest {
namespace {

using namespace engine::net;
using roomsvc::ConnId;

roomsvc::RoomServerSettings Small() {
    roomsvc::RoomServerSettings s;
    s.hello_timeout_ms = 1000;
    s.max_pending_connections = 3;
    s.max_cached_bytes_per_room = 6 * 1024;
    s.max_cached_bytes_per_actor = 5 * 1024;
    s.max_game_versions = 2;
    s.max_rooms_total = 2;
    return s;
}

class RoomGuardTest : public ::testing::Test {
protected:
    FakeTransport transport;
    roomsvc::RoomServerCore core{Small(), transport};
    engine::LogCapture logs;
    double now = 0;

    void Send(ConnId id, const WireWriter& w) {
        core.OnReceive(id, 0, reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), now);
    }
    void Hello(ConnId id, const std::string& version = "v1") {
        core.OnConnect(id, now);
        WireWriter w(RoomOp::Hello, 5);
        w.Int(kRoomProtocolVersion).Text(version).Text("").Text("n").Text("");
        Send(id, w);
    }
    void Create(ConnId id, const std::string& name, const std::string& secret = "") {
        WireWriter w(RoomOp::CreateRoom, 13);
        w.Text(name).Int(0).Bool(true).Bool(true).Bool(false).Bool(true).Int(0).Int(0);
        w.Bool(true).Bool(true).Table({}).TextList({}).Text(secret);
        Send(id, w);
    }
    void Join(ConnId id, const std::string& name, const std::string& secret = "") {
        WireWriter w(RoomOp::JoinRoom, 2);
        w.Text(name).Text(secret);
        Send(id, w);
    }
    void BufferedCall(ConnId id, std::size_t text_bytes) {
        WireWriter w(RoomOp::Rpc, 5);
        w.Int(7).Text("M").Int(static_cast<int>(RpcTarget::AllBuffered)).Int(0).Values({std::string(text_bytes, 'x')});
        Send(id, w);
    }
    // The failure codes sent to `id` for `op`, in order.
    std::vector<int> Failures(ConnId id, RoomOp op) {
        std::vector<int> out;
        for (const auto& p : transport.sent[id]) {
            std::string e;
            auto r = WireReader::Decode(p.data(), p.size(), WireLimits{}, &e);
            if (!r || r->op() != RoomOp::OpFailed) continue;
            int failed = static_cast<int>(r->Int(0, 255));
            int code = static_cast<int>(r->Int(INT16_MIN, INT16_MAX));
            if (failed == static_cast<int>(op)) out.push_back(code);
        }
        return out;
    }
    bool Kicked(ConnId id, DisconnectCause cause) const {
        for (auto [who, why] : transport.kicked)
            if (who == id && why == cause) return true;
        return false;
    }
    bool Joined(ConnId id) {
        for (const auto& p : transport.sent[id]) {
            std::string e;
            auto r = WireReader::Decode(p.data(), p.size(), WireLimits{}, &e);
            if (r && r->op() == RoomOp::JoinedRoom) return true;
        }
        return false;
    }
};

TEST_F(RoomGuardTest, SilentConnectionsGoAtTheHelloDeadlineAndTheOldestGivesWayToNewcomers) {
    core.OnConnect(1, 0.0);
    core.OnConnect(2, 0.1);
    core.OnConnect(3, 0.2);
    EXPECT_TRUE(transport.kicked.empty());  // at the bound
    core.OnConnect(4, 0.3);                 // past it: the oldest silent one goes
    EXPECT_TRUE(Kicked(1, DisconnectCause::ServerTimeout));
    EXPECT_EQ(transport.kicked.size(), 1u);
    now = 0.3;
    Hello(4);
    core.Tick(1.0999);  // connection 2 is 999.9 ms old
    EXPECT_FALSE(Kicked(2, DisconnectCause::ServerTimeout));
    core.Tick(1.1);
    EXPECT_TRUE(Kicked(2, DisconnectCause::ServerTimeout));
    EXPECT_FALSE(Kicked(3, DisconnectCause::ServerTimeout));
    core.Tick(5.0);
    EXPECT_TRUE(Kicked(3, DisconnectCause::ServerTimeout));
    EXPECT_FALSE(Kicked(4, DisconnectCause::ServerTimeout));  // he said hello
    EXPECT_EQ(core.stats().silent_dropped, 3u);
    EXPECT_TRUE(logs.Contains("sent no hello within 1000 ms"));
}

TEST_F(RoomGuardTest, BufferedCallsPastTheByteBoundsAreRefusedAndTheSenderTold) {
    Hello(1);
    Create(1, "r");
    Hello(2);
    Join(2, "r");
    // Each call is a little over 2 KB: two fit the 5 KB per sender, the third does not.
    for (int i = 0; i < 3; ++i) BufferedCall(1, 2000);
    EXPECT_EQ(Failures(1, RoomOp::Rpc), std::vector<int>{static_cast<int>(RoomError::BufferFull)});
    EXPECT_TRUE(logs.Contains("bytes buffered"));
    // Another sender may still use the room's 6 KB: one call fits, the second passes the room's bound.
    BufferedCall(2, 2000);
    EXPECT_TRUE(Failures(2, RoomOp::Rpc).empty());
    BufferedCall(2, 2000);
    EXPECT_EQ(Failures(2, RoomOp::Rpc), std::vector<int>{static_cast<int>(RoomError::BufferFull)});
    EXPECT_TRUE(logs.Contains("the room's buffer is full"));
    EXPECT_EQ(core.stats().buffer_refusals, 2u);
    EXPECT_LE(core.stats().buffered_bytes, 6u * 1024);
    // Unbuffered calls still pass, and a leaver's share is freed.
    WireWriter live(RoomOp::Rpc, 5);
    live.Int(7).Text("M").Int(static_cast<int>(RpcTarget::Others)).Int(0).Values({std::string(2000, 'y')});
    Send(1, live);
    EXPECT_EQ(Failures(1, RoomOp::Rpc).size(), 1u);
    std::uint64_t before = core.stats().buffered_bytes;
    WireWriter leave(RoomOp::LeaveRoom, 1);
    leave.Bool(false);
    Send(1, leave);
    EXPECT_LT(core.stats().buffered_bytes, before);
    BufferedCall(2, 2000);
    EXPECT_EQ(Failures(2, RoomOp::Rpc).size(), 1u);
}

TEST_F(RoomGuardTest, RoomsAndGameVersionsAreCappedOverall) {
    Hello(1, "v1");
    Hello(2, "v2");
    Hello(3, "v3");  // a third version in use: refused
    EXPECT_TRUE(Kicked(3, DisconnectCause::ServerLogic));
    EXPECT_TRUE(logs.Contains("game versions in use"));
    core.OnDisconnect(3, now);
    Create(1, "a");
    Create(2, "b");
    Hello(4, "v1");
    Create(4, "c");  // the third room over both versions
    EXPECT_EQ(Failures(4, RoomOp::CreateRoom), std::vector<int>{static_cast<int>(RoomError::TooManyRooms)});
    // A version nobody uses any more frees its place.
    core.OnDisconnect(2, now);
    Hello(5, "v3");
    EXPECT_FALSE(Kicked(5, DisconnectCause::ServerLogic));
}

TEST_F(RoomGuardTest, WrongSecretsBackOffPerConnectionAndPerRoom) {
    Hello(1);
    Create(1, "locked", "4321");
    Hello(2);
    const int wrong = static_cast<int>(RoomError::WrongSecret), tries = static_cast<int>(RoomError::TooManyTries);
    for (const char* guess : {"0000", "0001", "0002"}) Join(2, "locked", guess);
    EXPECT_EQ(Failures(2, RoomOp::JoinRoom), (std::vector<int>{wrong, wrong, wrong}));
    // Backing off for 1 s: even the right secret is not checked.
    now = 0.999;
    Join(2, "locked", "4321");
    EXPECT_EQ(Failures(2, RoomOp::JoinRoom).back(), tries);
    now = 1.0;
    Join(2, "locked", "0003");  // the fourth wrong try doubles the back-off
    EXPECT_EQ(Failures(2, RoomOp::JoinRoom).back(), wrong);
    now = 2.999;
    Join(2, "locked", "4321");
    EXPECT_EQ(Failures(2, RoomOp::JoinRoom).back(), tries);
    now = 3.0;
    Join(2, "locked", "4321");
    EXPECT_TRUE(Joined(2));
    EXPECT_TRUE(logs.Contains("Wrong secret for room locked"));

    // Many connections together: the room takes 20 wrong tries a minute, then no secrets at all.
    for (ConnId id = 10; id < 17; ++id) {
        Hello(id);
        for (int k = 0; k < 3; ++k) Join(id, "locked", "9" + std::to_string(id * 10 + k));
    }
    EXPECT_EQ(Failures(16, RoomOp::JoinRoom).back(), tries);  // 4 + 6*3 = 22 > 20: the last ones refused
    Hello(30);
    Join(30, "locked", "4321");
    EXPECT_EQ(Failures(30, RoomOp::JoinRoom), std::vector<int>{tries});
    now = 62.0;  // the minute has passed
    Join(30, "locked", "4321");
    EXPECT_TRUE(Joined(30));
}

TEST_F(RoomGuardTest, OnlyTheMasterSetsFlagsAndATakeOverWaitsForTheMastersSilence) {
    Hello(1);
    Create(1, "r");
    Hello(2);
    Join(2, "r");
    Hello(3);
    Join(3, "r");
    WireWriter close(RoomOp::SetRoomFlags, 2);
    close.Bool(false).Bool(false);
    Send(2, close);
    EXPECT_TRUE(logs.Contains("is not the master and may not close or hide the room"));
    Hello(4);
    Join(4, "r");
    EXPECT_TRUE(Joined(4));  // still open

    // The master's last game message at t=10; the transport's clock requests do not count.
    now = 10.0;
    WireWriter props(RoomOp::SetRoomProps, 1);
    props.Table({{"k", 1}});
    Send(1, props);
    now = 10.9;
    WireWriter clock(RoomOp::TimeRequest, 1);
    clock.Double(0.0);
    Send(1, clock);
    WireWriter take(RoomOp::SetMaster, 1);
    take.Int(2);
    now = 10.999;
    Send(2, take);
    EXPECT_EQ(core.RoomMaster("v1", "r"), 1);
    EXPECT_TRUE(logs.Contains("a take-over needs 1000 ms of silence"));
    now = 11.0;
    Send(2, take);
    EXPECT_EQ(core.RoomMaster("v1", "r"), 2);
    Send(1, close);  // no longer the master: refused
    Hello(5);
    Join(5, "r");
    EXPECT_TRUE(Joined(5));
    Send(2, close);  // the new master closes it
    Hello(6);
    Join(6, "r");
    EXPECT_EQ(Failures(6, RoomOp::JoinRoom), std::vector<int>{static_cast<int>(RoomError::RoomClosed)});
}

TEST_F(RoomGuardTest, RejoinTokensAndUserIdsAre128RandomBits) {
    std::set<std::string> seen;
    for (ConnId id = 1; id <= 40; ++id) {
        Hello(id);
        Create(id, "room" + std::to_string(id % 2 ? id : id - 1));
        if (id % 2 == 0) Join(id, "room" + std::to_string(id - 1));
    }
    int bits = 0, count = 0;
    for (auto& [id, packets] : transport.sent) {
        for (const auto& p : packets) {
            std::string e;
            auto r = WireReader::Decode(p.data(), p.size(), WireLimits{}, &e);
            if (!r || r->op() != RoomOp::Welcome) continue;
            std::string uid = r->Text(64);
            ASSERT_EQ(uid.size(), 32u);
            ASSERT_EQ(uid.find_first_not_of("0123456789abcdef"), std::string::npos);
            EXPECT_TRUE(seen.insert(uid).second);
            for (char ch : uid) bits += __builtin_popcount(static_cast<unsigned>(std::stoi(std::string(1, ch), nullptr, 16)));
            ++count;
        }
    }
    EXPECT_EQ(count, 40);
    // 5120 bits: a fair source lands within a few percent of half.
    EXPECT_NEAR(bits / (count * 128.0), 0.5, 0.04);
}

TEST(RoomLimitSettingsTest, LimitsAreSettingsWithBoundsAndAreReported) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {"hello-timeout-ms", "50", true},          {"hello-timeout-ms", "49", false},
        {"max-buffered-bytes-per-room", "1024", true}, {"max-buffered-bytes-per-room", "1023", false},
        {"max-buffered-bytes-per-actor", "4294967296", true}, {"max-buffered-bytes-per-actor", "4294967297", false},
        {"max-game-versions", "1", true},          {"max-game-versions", "0", false},
        {"max-connections-per-address", "4095", true}, {"max-connections-per-address", "4096", false},
        {"master-silence-ms", "0", true},          {"master-silence-ms", "-1", false},
        {"secret-tries", "1000", true},            {"secret-tries", "1001", false},
        {"max-rooms-total", "12x", false},
    };
    for (const auto& c : cases) {
        roomsvc::RoomServerSettings s;
        std::string error;
        EXPECT_EQ(s.Set(c.key, c.value, &error), c.ok) << c.key << " = " << c.value;
        if (!c.ok) {
            EXPECT_NE(error.find(c.key), std::string::npos) << error;
        }
    }
    roomsvc::RoomServerSettings s;
    std::string error;
    ASSERT_TRUE(s.ParseArgs({"--max-buffered-bytes-per-room", "2048", "--secret-backoff-ms", "250"}, &error)) << error;
    EXPECT_EQ(s.max_cached_bytes_per_room, 2048u);
    EXPECT_EQ(s.secret_backoff_ms, 250);
    EXPECT_NE(s.Describe().find("max-buffered-bytes-per-room = 2048"), std::string::npos);
    EXPECT_NE(s.Describe().find("hello-timeout-ms = 5000"), std::string::npos);
}

}  // namespace

// Connections over ENet on loopback: silent ones hold no slot for long, and one address cannot
// take them all. The silent clients come from 127.0.0.2, the newcomer from 127.0.0.1.
class RoomConnectionLimitTest : public RoomFixture {};

TEST_F(RoomConnectionLimitTest, SilentConnectionsTimeOutAndANewcomerStillGetsIn) {
    engine::LogCapture logs;
    roomsvc::RoomServerSettings s;
    s.max_connections = 16;
    s.max_connections_per_address = 6;
    s.hello_timeout_ms = 400;
    StartServer(s);
    ASSERT_TRUE(EnsureEnet());
    ENetAddress local{};
    enet_address_set_host_ip(&local, "127.0.0.2");
    ENetHost* silent = enet_host_create(&local, 8, kChannelCount, 0, 0);
    ASSERT_NE(silent, nullptr);
    ENetAddress server{};
    enet_address_set_host_ip(&server, "127.0.0.1");
    server.port = server_->port();
    for (int i = 0; i < 8; ++i) ASSERT_NE(enet_host_connect(silent, &server, kChannelCount, 0), nullptr);

    int connected = 0;
    std::vector<int> causes;
    auto service = [&] {
        ENetEvent ev;
        while (enet_host_service(silent, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) ++connected;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) causes.push_back(static_cast<int>(ev.data));
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    };
    // Six get a slot, the two past the per-address cap are turned away at once.
    ASSERT_TRUE(PumpUntil([&] { service(); return connected == 8 && causes.size() >= 2; }));
    EXPECT_EQ(std::count(causes.begin(), causes.end(), static_cast<int>(DisconnectCause::ServerLogic)), 2);
    // A newcomer from another address gets in while the six still hold their slots.
    Peer& p = Connect("newcomer");
    EXPECT_TRUE(p.client.is_connected_and_ready());
    EXPECT_LT(causes.size(), 8u);
    // Then the six are dropped for want of a hello.
    ASSERT_TRUE(PumpUntil([&] { service(); return causes.size() == 8; }));
    EXPECT_EQ(std::count(causes.begin(), causes.end(), static_cast<int>(DisconnectCause::ServerTimeout)), 6);
    EXPECT_TRUE(p.client.is_connected_and_ready());
    EXPECT_TRUE(logs.Contains("connections from its address already"));
    enet_host_destroy(silent);
}

TEST_F(RoomConnectionLimitTest, RoomPropertyNoticesCarryTheSender) {
    struct BySender : Peer {
        std::vector<int> senders;
        void OnRoomPropertiesUpdateBy(int sender, const PropertyTable& changed) override {
            senders.push_back(sender);
            Peer::OnRoomPropertiesUpdateBy(sender, changed);  // the plain notice still comes
        }
    };
    Peer& a = InRoom("a", "r");
    peers_.push_back(std::make_unique<BySender>());
    auto& b = static_cast<BySender&>(*peers_.back());
    b.client.Connect(Where());
    ASSERT_TRUE(PumpUntil([&] { return b.client.is_connected_and_ready(); }));
    b.client.JoinRoom("r");
    ASSERT_TRUE(PumpUntil([&] { return b.client.in_room(); }));
    a.client.SetRoomProperties({{"M", 3}});
    ASSERT_TRUE(PumpUntil([&] { return b.senders.size() == 1; }));
    b.client.SetRoomProperties({{"L", "x"}});
    ASSERT_TRUE(PumpUntil([&] { return b.senders.size() == 2 && a.Count("roomprops") == 2; }));
    EXPECT_EQ(b.senders, (std::vector<int>{1, 2}));
    EXPECT_EQ(b.Count("roomprops"), 2);
}

}  // namespace roomtest

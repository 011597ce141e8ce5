// Random and mutated packets into the packet decoder and the server core, bounded in time
// (ROOM_FUZZ_SECONDS, default 2 s in all).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "engine/core/Log.h"
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"
#include "services/room/RoomServerCore.h"
#include "tests/services/room/FakeTransport.h"

namespace roomtest {
namespace {

using namespace engine::net;

double FuzzSeconds() {
    const char* s = std::getenv("ROOM_FUZZ_SECONDS");
    double v = s ? std::atof(s) : 2.0;
    return v > 0 ? v : 2.0;
}

// Well-formed requests of every kind, the seeds that mutations start from.
std::vector<std::vector<std::uint8_t>> Seeds() {
    std::vector<std::vector<std::uint8_t>> out;
    auto add = [&](const WireWriter& w) { out.push_back(w.bytes()); };
    add(WireWriter(RoomOp::JoinLobby, 0));
    {
        WireWriter w(RoomOp::CreateRoom, 13);
        w.Text("r").Int(4).Bool(true).Bool(true).Bool(true).Bool(true).Int(1000).Int(0).Bool(true).Bool(true);
        w.Table({{"L", "City"}, {"P", false}}).TextList({"L", "P"}).Text("");
        add(w);
    }
    {
        WireWriter w(RoomOp::JoinRoom, 2);
        w.Text("r").Text("");
        add(w);
    }
    {
        WireWriter w(RoomOp::JoinRandom, 2);
        w.Table({{"P", false}}).Int(4);
        add(w);
    }
    {
        WireWriter w(RoomOp::SetRoomProps, 1);
        w.Table({{"k", NetValue(std::uint8_t{1})}, {"d", 2.5}, {"n", nullptr}});
        add(w);
    }
    {
        WireWriter w(RoomOp::SetPlayerProps, 2);
        w.Int(1).Table({{"pI", NetValue(std::uint8_t{0})}});
        add(w);
    }
    {
        WireWriter w(RoomOp::SetMaster, 1);
        w.Int(2);
        add(w);
    }
    {
        WireWriter w(RoomOp::Rpc, 5);
        w.Int(7).Text("GetCrown").Int(5).Int(0).Values({Vec3{1, 2, 3}, Quat{}, "x", 3});
        add(w);
    }
    {
        WireWriter w(RoomOp::Instantiate, 7);
        w.Int(1001)
            .Text("Player-Cars/a")
            .Value(Vec3{})
            .Value(Quat{})
            .Int(0)
            .Values({"{}", false, "n"})
            .Bool(false);
        add(w);
    }
    {
        WireWriter w(RoomOp::Stream, 2);
        w.Int(1001).Values({1, 0.5f, true, Vec3{}});
        add(w);
    }
    {
        WireWriter w(RoomOp::Destroy, 1);
        w.Int(1001);
        add(w);
    }
    {
        WireWriter w(RoomOp::LeaveRoom, 1);
        w.Bool(true);
        add(w);
    }
    {
        WireWriter w(RoomOp::TimeRequest, 1);
        w.Double(1.0);
        add(w);
    }
    return out;
}

std::vector<std::uint8_t> Mutate(std::mt19937& rng, const std::vector<std::vector<std::uint8_t>>& seeds) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> p;
    switch (rng() % 4) {
        case 0: {  // pure noise
            p.resize(rng() % 64);
            for (auto& b : p) b = static_cast<std::uint8_t>(byte(rng));
            return p;
        }
        case 1: {  // noise behind a plausible header
            p = {static_cast<std::uint8_t>(0x90 | (rng() % 16)), static_cast<std::uint8_t>(rng() % 20)};
            for (int i = rng() % 40; i > 0; --i) p.push_back(static_cast<std::uint8_t>(byte(rng)));
            return p;
        }
        default: {  // a valid request with a few bytes changed, cut or grown
            p = seeds[rng() % seeds.size()];
            for (int i = 1 + rng() % 3; i > 0 && !p.empty(); --i)
                p[rng() % p.size()] = static_cast<std::uint8_t>(byte(rng));
            if (rng() % 4 == 0 && !p.empty()) p.resize(rng() % p.size());
            if (rng() % 4 == 0) p.push_back(static_cast<std::uint8_t>(byte(rng)));
            return p;
        }
    }
}

TEST(RoomFuzzTest, DecoderSurvivesRandomInput) {
    std::mt19937 rng(1234);
    auto seeds = Seeds();
    WireLimits limits;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(FuzzSeconds() / 2);
    int decoded = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 1000; ++i) {
            auto p = Mutate(rng, seeds);
            std::string error;
            auto r = WireReader::Decode(p.data(), p.size(), limits, &error);
            if (!r) {
                EXPECT_FALSE(error.empty());
                continue;
            }
            ++decoded;
            // Read whatever kinds the packet claims to hold, the way a handler might.
            try {
                while (r->remaining() > 0) {
                    switch (rng() % 6) {
                        case 0:
                            r->Value();
                            break;
                        case 1:
                            r->Table();
                            break;
                        case 2:
                            r->Values(32);
                            break;
                        case 3:
                            r->Text(64);
                            break;
                        case 4:
                            r->Int(INT32_MIN, INT32_MAX);
                            break;
                        default:
                            r->BeginArray(8);
                            break;
                    }
                }
            } catch (const WireError&) {
            }
        }
    }
    EXPECT_GT(decoded, 0);
}

TEST(RoomFuzzTest, ServerCoreKeepsServingOthersUnderGarbage) {
    engine::LogCapture logs;
    FakeTransport transport;
    roomsvc::RoomServerCore core({}, transport);
    auto hello = [&](roomsvc::ConnId id, const char* nick) {
        core.OnConnect(id, 0);
        WireWriter w(RoomOp::Hello, 5);
        w.Int(kRoomProtocolVersion).Text("v1").Text("").Text(nick).Text(std::string("u") + nick);
        core.OnReceive(id, 0, reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), 0);
    };
    auto seeds = Seeds();
    // A well-behaved pair in a room, and fuzzing connections beside them (one in the same room).
    hello(1, "good");
    hello(2, "peer");
    core.OnReceive(1, 0, seeds[1].data(), seeds[1].size(), 0);  // create "r"
    core.OnReceive(2, 0, seeds[2].data(), seeds[2].size(), 0);  // join "r"
    ASSERT_EQ(core.RoomActors("v1", "r"), (std::vector<int>{1, 2}));
    for (roomsvc::ConnId id = 10; id < 14; ++id) hello(id, "fuzz");
    core.OnReceive(10, 0, seeds[2].data(), seeds[2].size(), 0);

    std::mt19937 rng(99);
    double now = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(FuzzSeconds() / 2);
    std::uint64_t sent = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 500; ++i) {
            auto p = Mutate(rng, seeds);
            roomsvc::ConnId id = 10 + rng() % 4;
            core.OnReceive(id, static_cast<std::uint8_t>(rng() % 2), p.data(), p.size(), now);
            ++sent;
        }
        // Fuzzers come and go too.
        roomsvc::ConnId churn = 10 + rng() % 4;
        core.OnDisconnect(churn, now);
        hello(churn, "fuzz");
        now += 0.01;
        core.Tick(now);
        transport.sent.clear();
    }
    EXPECT_GT(core.stats().packets_dropped, 0u);
    EXPECT_GT(sent, 1000u);

    // The good pair is still served.
    WireWriter w(RoomOp::Rpc, 5);
    w.Int(7).Text("Ping").Int(static_cast<int>(RpcTarget::Others)).Int(0).Values({1});
    core.OnReceive(1, 0, reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), now);
    ASSERT_EQ(transport.sent[2].size(), 1u);
    std::string error;
    auto r =
        WireReader::Decode(transport.sent[2][0].data(), transport.sent[2][0].size(), WireLimits{}, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->op(), RoomOp::RpcEvent);
    EXPECT_EQ(r->Int(0, 100), 1);  // stamped with the true sender
    // The drop log is throttled: far fewer lines than dropped packets.
    EXPECT_LT(static_cast<std::uint64_t>(logs.entries().size()), core.stats().packets_dropped);
}

}  // namespace
}  // namespace roomtest

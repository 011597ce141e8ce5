// The server's relay cost per tick: every player of 10-player rooms sends one state (10 values)
// and the server checks it and relays it to the 9 others. Target: under 1 ms per tick for 100.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/net/WireWriter.h"
#include "services/room/RoomServerCore.h"

namespace {

using namespace engine::net;
using roomsvc::ConnId;

struct CountingTransport : roomsvc::RoomTransport {
    std::uint64_t packets = 0, bytes = 0;
    void Send(ConnId, std::uint8_t, const std::uint8_t*, std::size_t size) override {
        ++packets;
        bytes += size;
    }
    void SendMany(const std::vector<ConnId>& to, std::uint8_t, const std::uint8_t*,
                  std::size_t size) override {
        packets += to.size();
        bytes += size;
    }
    void Disconnect(ConnId, DisconnectCause) override {}
};

void Feed(roomsvc::RoomServerCore& core, ConnId id, const WireWriter& w, std::uint8_t channel = 0) {
    core.OnReceive(id, channel, reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), 0);
}

void BM_RoomRelay(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const int players = static_cast<int>(state.range(0));
    constexpr int kPerRoom = 10;
    CountingTransport transport;
    roomsvc::RoomServerCore core({}, transport);
    std::vector<std::vector<std::uint8_t>> streams;
    for (int i = 0; i < players; ++i) {
        ConnId id = static_cast<ConnId>(i + 1);
        core.OnConnect(id, 0);
        WireWriter hello(RoomOp::Hello, 5);
        hello.Int(kRoomProtocolVersion).Text("bench").Text("").Text("p").Text("u" + std::to_string(i));
        Feed(core, id, hello);
        std::string room = "room" + std::to_string(i / kPerRoom);
        if (i % kPerRoom == 0) {
            WireWriter create(RoomOp::CreateRoom, 13);
            create.Text(room).Int(kPerRoom).Bool(true).Bool(true).Bool(false).Bool(true).Int(0).Int(0);
            create.Bool(true).Bool(true).Table({}).TextList({}).Text("");
            Feed(core, id, create);
        } else {
            WireWriter join(RoomOp::JoinRoom, 2);
            join.Text(room).Text("");
            Feed(core, id, join);
        }
        int actor = i % kPerRoom + 1;
        int view = actor * kViewsPerActor + 1;
        WireWriter inst(RoomOp::Instantiate, 7);
        inst.Int(view).Text("Player-Cars/c").Value(Vec3{}).Value(Quat{}).Int(0).Values({}).Bool(false);
        Feed(core, id, inst);
        // A car's state: flags, inputs, gear, pose and velocity.
        WireWriter s(RoomOp::Stream, 2);
        s.Int(view).Values(
            {true, 0.5f, 0.0f, -0.25f, 0.0f, 0.0f, 1.0f, 3, 1, Vec3{1, 2, 3}, Quat{}, Vec3{4, 5, 6}});
        streams.push_back(s.bytes());
    }
    transport.packets = 0;
    double now = 0;
    for (auto _ : state) {
        for (int i = 0; i < players; ++i)
            core.OnReceive(static_cast<ConnId>(i + 1), kStreamChannel, streams[i].data(), streams[i].size(),
                           now);
        core.Tick(now);
        now += 0.1;
    }
    state.counters["relayed_per_tick"] =
        benchmark::Counter(static_cast<double>(transport.packets) / static_cast<double>(state.iterations()));
    if (core.stats().packets_dropped != 0) state.SkipWithError("the server dropped a stream");
}
BENCHMARK(BM_RoomRelay)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

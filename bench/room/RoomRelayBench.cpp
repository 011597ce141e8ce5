// The server's relay cost per tick: every player of 10-player rooms sends one car state (15
// values) and the server checks it and relays it to the 9 others; one tick is a tenth of a
// second of a room streaming at 10 Hz. Target: under 5 ms per tick for 1,000 players in 100 rooms.
// Beside the time: the bytes each player sends and receives per second on the wire (payload).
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
        bytes += size * to.size();  // one copy on the wire per receiver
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
        // A car's state, 15 values: flags, inputs, gear, engine speed, pose and velocities.
        WireWriter s(RoomOp::Stream, 2);
        s.Int(view).Values({true, false, 0.5f, 0.1f, -0.25f, 0.0f, 0.75f, 3, 1, 4200.0f, 12.5f, Vec3{1, 2, 3},
                            Quat{}, Vec3{4, 5, 6}, Vec3{0, 0.1f, 0}});
        streams.push_back(s.bytes());
    }
    transport.packets = 0;
    transport.bytes = 0;
    std::uint64_t bytes_in = 0;
    for (const auto& st : streams) bytes_in += st.size();
    double now = 0;
    for (auto _ : state) {
        for (int i = 0; i < players; ++i)
            core.OnReceive(static_cast<ConnId>(i + 1), kStreamChannel, streams[i].data(), streams[i].size(),
                           now);
        core.Tick(now);
        now += 0.1;
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["relayed_per_tick"] = benchmark::Counter(static_cast<double>(transport.packets) / ticks);
    // Ten ticks a second.
    state.counters["bytes_out_per_player_s"] =
        benchmark::Counter(static_cast<double>(transport.bytes) / ticks * 10.0 / players);
    state.counters["bytes_in_per_player_s"] = benchmark::Counter(static_cast<double>(bytes_in) * 10.0 / players);
    if (core.stats().packets_dropped != 0) state.SkipWithError("the server dropped a stream");
}
BENCHMARK(BM_RoomRelay)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

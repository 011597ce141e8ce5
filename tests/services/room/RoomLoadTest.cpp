// Load: 100 clients in 10 rooms, each streaming 10 values at 10 Hz and sending one reliable call a
// second, on loopback. Nothing reliable may be lost and no client may drop. Runs a few seconds by
// default; CARGAME_LOAD_FULL=1 runs the full 30 s, CARGAME_LOAD_SECONDS any length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/Log.h"
#include "engine/net/RoomClient.h"
#include "services/room/RoomServer.h"

namespace {

using namespace engine::net;

// A positive CARGAME_LOAD_SECONDS wins over CARGAME_LOAD_FULL and is capped, so "500" gives 120.
// Text that is not a number reads as 0 from atof, and zero or less falls through to the 30 or 3
// second choice.
double LoadSeconds() {
    if (const char* s = std::getenv("CARGAME_LOAD_SECONDS")) {
        double v = std::atof(s);
        if (v > 0) return std::min(v, 120.0);
    }
    const char* full = std::getenv("CARGAME_LOAD_FULL");
    return full && std::string(full) == "1" ? 30.0 : 3.0;
}

// The handlers below capture this, so a client must keep its address for as long as its views can
// call back. The test holds each one by unique_ptr, which lets the vector grow without moving it.
struct LoadClient : RoomCallbacks {
    RoomClient client;
    int disconnects = 0;
    int reliable_received = 0;
    int streams_received = 0;
    int reliable_sent = 0;
    std::shared_ptr<NetworkView> own;
    std::vector<std::shared_ptr<NetworkView>> others;
    void OnDisconnected(DisconnectCause) override { ++disconnects; }
    void OnNetworkObjectCreated(const std::shared_ptr<NetworkView>& v) override {
        v->on_read_stream = [this](StreamReader& in, const StreamInfo&) {
            // Only a complete stream of ten values counts; a short one shows up as a missing
            // stream in the final total.
            if (in.count() == 10) ++streams_received;
        };
        v->OnRpc("Tick", [this](const RpcCall&) { ++reliable_received; });
        // The size of this list also tells the test when every room mate's object has arrived.
        others.push_back(v);
    }
};

TEST(RoomLoadTest, HundredClientsInTenRoomsStreamWithoutLoss) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    constexpr int kRooms = 10, kPerRoom = 10, kClients = kRooms * kPerRoom;
    roomsvc::RoomServerSettings settings;
    // Port 0 lets the system pick a free port, so the real one is read from the server after
    // Start.
    settings.port = 0;
    settings.max_connections_per_address = kClients;  // every client comes from loopback
    roomsvc::RoomServer server(settings);
    ASSERT_TRUE(server.Start());
    std::vector<std::unique_ptr<LoadClient>> clients;
    // Services every client on this thread, then tests the condition, until it holds or the time
    // runs out. Clients are captured by reference, so those added later are pumped too.
    auto pump_until = [&](const std::function<bool()>& done, double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            for (auto& c : clients) c->client.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    ConnectSettings where;
    where.port = server.port();
    where.game_version = "load";
    for (int i = 0; i < kClients; ++i) {
        auto c = std::make_unique<LoadClient>();
        c->client.AddCallbackTarget(c.get());
        c->client.set_send_rate(10);
        ASSERT_TRUE(c->client.Connect(where));
        clients.push_back(std::move(c));
    }
    ASSERT_TRUE(pump_until(
        [&] {
            for (auto& c : clients)
                if (!c->client.is_connected_and_ready()) return false;
            return true;
        },
        20));
    // The first client of each block of ten creates its room: clients 0, 10, 20 and so on. Joins
    // wait until all rooms exist, since joining a missing room fails.
    for (int r = 0; r < kRooms; ++r) {
        RoomOptions o;
        o.max_players = kPerRoom;
        clients[r * kPerRoom]->client.CreateRoom("room" + std::to_string(r), o);
    }
    ASSERT_TRUE(pump_until(
        [&] {
            for (int r = 0; r < kRooms; ++r)
                if (!clients[r * kPerRoom]->client.in_room()) return false;
            return true;
        },
        20));
    // Client 37 joins "room3"; clients with remainder 0 are already inside as creators.
    for (int i = 0; i < kClients; ++i)
        if (i % kPerRoom) clients[i]->client.JoinRoom("room" + std::to_string(i / kPerRoom));
    ASSERT_TRUE(pump_until(
        [&] {
            for (auto& c : clients)
                if (!c->client.in_room()) return false;
            return true;
        },
        20));
    // Sized once and never resized, because each stream writer keeps a pointer to its element.
    std::vector<int> seqs(kClients, 0);
    for (int i = 0; i < kClients; ++i) {
        auto& c = clients[i];
        c->own = c->client.Instantiate("Main-Character", {}, {});
        ASSERT_TRUE(c->own);
        // The first stream carries 1 to 10, the next 2 to 11.
        c->own->on_write_stream = [seq = &seqs[i]](ValueList& out) {
            ++*seq;
            for (int k = 0; k < 10; ++k) out.push_back(NetValue(static_cast<float>(*seq + k)));
        };
    }
    // Calls start only when each client has its nine copies with their "Tick" handlers, as the
    // expected count assumes nine receivers per call.
    ASSERT_TRUE(pump_until(
        [&] {
            for (auto& c : clients)
                if (c->others.size() != kPerRoom - 1) return false;
            return true;
        },
        20));

    const double seconds = LoadSeconds();
    auto start = std::chrono::steady_clock::now();
    auto end = start + std::chrono::duration<double>(seconds);
    int second = 0;
    while (std::chrono::steady_clock::now() < end) {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The first round goes out at once and later ones as each second passes, so 3 seconds
        // normally gives 3 rounds and 27 calls expected per client.
        if (elapsed >= second) {
            for (auto& c : clients) {
                c->client.Rpc(c->own->view_id, "Tick", RpcTarget::Others, {second});
                ++c->reliable_sent;
            }
            ++second;
        }
        for (auto& c : clients) c->client.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Let the last reliable calls land.
    const int expected_reliable = second * (kPerRoom - 1);
    // The result is ignored on purpose: a shortfall is reported per client by the checks below.
    pump_until(
        [&] {
            for (auto& c : clients)
                if (c->reliable_received < expected_reliable) return false;
            return true;
        },
        10);

    long long streams = 0;
    for (auto& c : clients) {
        EXPECT_EQ(c->disconnects, 0);
        EXPECT_TRUE(c->client.in_room());
        EXPECT_EQ(c->reliable_received, expected_reliable);
        streams += c->streams_received;
    }
    // Streams are unreliable by design; on loopback nearly all of them arrive.
    double expected_streams = seconds * 10 * kClients * (kPerRoom - 1);
    // For 3 seconds, 27000 streams are expected and more than 21600 must arrive.
    EXPECT_GT(streams, expected_streams * 0.8)
        << "streams received " << streams << " of ~" << expected_streams;
    // Clients go first, while the server still runs and the counters their stream writers point to
    // still exist.
    clients.clear();
    server.Stop();
}

}  // namespace

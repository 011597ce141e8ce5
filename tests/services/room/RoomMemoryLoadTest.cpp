// Memory under a flood of buffered calls, benchmark-style: a room server in a child process
// (so its resident memory is its own), six senders each pushing 700 buffered calls of about
// 28 KB (4,200 calls, ~118 MB offered), then three late joiners who are sent the room's buffer.
// Prints the server's resident memory at each step and the refusals the senders were told of;
// fails only when the server's growth passes its buffer bound by far. Label "load".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/net/RoomClient.h"
#include "services/room/RoomServer.h"

namespace {

using namespace engine::net;
using Clock = std::chrono::steady_clock;

long ResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

struct Player : RoomCallbacks {
    RoomClient client;
    int refused = 0;
    int replayed = 0;
    std::shared_ptr<NetworkView> view;
    void OnRequestRefused(int, std::int16_t code, const std::string&) override {
        refused += code == static_cast<int>(RoomError::BufferFull);
    }
    void OnJoinedRoom() override {
        view = client.AddSceneView(7);
        view->OnRpc("Fill", [this](const RpcCall&) { ++replayed; });
    }
};

bool Pump(std::vector<std::unique_ptr<Player>>& players, const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        for (auto& p : players) p->client.Service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(RoomMemoryLoad, BufferedCallFloodStaysWithinTheBound) {
    engine::LogCapture quiet;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    roomsvc::RoomServerSettings settings;
    settings.port = 0;
    pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::close(ready[0]);
        roomsvc::RoomServer s(settings);
        if (!s.Start()) ::_exit(1);
        std::uint16_t port = s.port();
        if (::write(ready[1], &port, sizeof port) != sizeof port) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    std::uint16_t port = 0;
    ASSERT_EQ(::read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ::close(ready[0]);

    ConnectSettings where;
    where.port = port;
    where.game_version = "mem";
    std::vector<std::unique_ptr<Player>> players;
    auto join = [&](bool create) {
        players.push_back(std::make_unique<Player>());
        Player& p = *players.back();
        p.client.AddCallbackTarget(&p);
        EXPECT_TRUE(p.client.Connect(where));
        EXPECT_TRUE(Pump(players, [&] { return p.client.is_connected_and_ready(); }, 10));
        if (create) {
            RoomOptions o;
            o.cleanup_cache_on_leave = false;
            p.client.CreateRoom("flood", o);
        } else {
            p.client.JoinRoom("flood");
        }
        EXPECT_TRUE(Pump(players, [&] { return p.client.in_room(); }, 10));
    };
    const long start_kib = ResidentKiB(server);
    for (int i = 0; i < 6; ++i) join(i == 0);

    const ValueList args(4, NetValue(std::string(7000, 'z')));  // ~28 KB a call
    constexpr int kCallsEach = 700;
    for (int n = 0; n < kCallsEach; ++n)
        for (int i = 0; i < 6; ++i) players[i]->client.Rpc(7, "Fill", RpcTarget::OthersBuffered, args);
    // Every call the server kept reaches the other five; every one it refused comes back refused.
    auto settled = [&] {
        int refused = 0;
        for (int i = 0; i < 6; ++i) refused += players[i]->refused;
        int kept = 6 * kCallsEach - refused;
        int received = 0;
        for (int i = 0; i < 6; ++i) received += players[i]->replayed;
        return refused > 0 && received >= kept * 5 - kCallsEach * 6;
    };
    Pump(players, settled, 60);
    Pump(players, [] { return false; }, 0.5);
    int refused = 0;
    for (int i = 0; i < 6; ++i) refused += players[i]->refused;
    const long flood_kib = ResidentKiB(server);

    const int senders = 6;
    for (int j = 0; j < 3; ++j) join(false);
    const int kept = senders * kCallsEach - refused;
    ASSERT_TRUE(Pump(players, [&] {
        for (int j = senders; j < senders + 3; ++j)
            if (players[j]->replayed < kept) return false;
        return true;
    }, 60)) << "a joiner did not get the whole buffer";
    const long joined_kib = ResidentKiB(server);

    std::printf("room server resident memory: %ld KiB at start, %ld KiB after %d buffered calls offered "
                "(%d kept, %d refused with the sender told), %ld KiB after 3 joiners were sent the buffer\n",
                start_kib, flood_kib, senders * kCallsEach, kept, refused, joined_kib);
    ::testing::Test::RecordProperty("rss_start_kib", std::to_string(start_kib));
    ::testing::Test::RecordProperty("rss_after_flood_kib", std::to_string(flood_kib));
    ::testing::Test::RecordProperty("rss_after_joiners_kib", std::to_string(joined_kib));
    ::testing::Test::RecordProperty("refused", std::to_string(refused));

    players.clear();
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);

    const long bound_kib = static_cast<long>(settings.max_cached_bytes_per_room / 1024);
    EXPECT_GT(refused, 0);
    // Each call is a little over 28,000 bytes: the room kept no more than its bound.
    EXPECT_LE(static_cast<std::size_t>(kept) * 28000, settings.max_cached_bytes_per_room);
    // Generous: allocator slack and ENet's own queues on top of one bounded buffer.
    EXPECT_LT(flood_kib - start_kib, 4 * bound_kib + 32 * 1024);
    EXPECT_LT(joined_kib - start_kib, 6 * bound_kib + 32 * 1024);
}

}  // namespace

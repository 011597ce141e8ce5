/*
 * Runs a real server and any number of clients inside one test, all driven from the test body. The
 * fixture starts the server before a test and hands out connected clients, while each client logs
 * its callbacks for the test to check. A client is serviced here only inside the pump loop, so a
 * test calls an operation, pumps until a condition holds, then looks at the log. The helpers that
 * connect, create or join do that pumping themselves.
 */
#pragma once
// Shared pieces of the room tests: an in-process server on a free loopback port and clients
// that record every notice as a short text line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/RoomClient.h"
#include "services/room/RoomServer.h"

namespace roomtest {

using namespace engine::net;

struct Peer : RoomCallbacks {
    RoomClient client;
    std::vector<std::string> events;
    // Entries from successive list notices are appended, never merged, so one room can appear
    // several times; the latest state is the last matching entry.
    std::vector<RoomInfo> room_updates;
    std::vector<PropertyTable> room_prop_changes;
    std::vector<std::pair<int, PropertyTable>> player_prop_changes;
    // Holds shared ownership, so a view stays readable here after its destruction notice;
    // destroyed keeps only the ids.
    std::vector<std::shared_ptr<NetworkView>> created;
    std::vector<int> destroyed;
    std::vector<DisconnectCause> disconnects;

    Peer() { client.AddCallbackTarget(this); }
    // The body runs before the client member is destroyed, so the client still exists when this
    // target is removed from it.
    ~Peer() override { client.RemoveCallbackTarget(this); }

    // Matches the whole string, so "left:2" does not find "left:2:inactive".
    bool Saw(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    int Count(const std::string& e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }

    void OnConnected() override { events.push_back("connected"); }
    void OnConnectedToMaster() override { events.push_back("master"); }
    void OnDisconnected(DisconnectCause c) override {
        events.push_back("disconnected:" + std::to_string(static_cast<int>(c)));
        disconnects.push_back(c);
    }
    void OnJoinedLobby() override { events.push_back("lobby"); }
    void OnLeftLobby() override { events.push_back("leftlobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& list) override {
        events.push_back("roomlist");
        room_updates.insert(room_updates.end(), list.begin(), list.end());
    }
    void OnCreatedRoom() override { events.push_back("created"); }
    void OnCreateRoomFailed(std::int16_t code, const std::string&) override {
        events.push_back("createfailed:" + std::to_string(code));
    }
    void OnJoinedRoom() override { events.push_back("joined"); }
    void OnJoinRoomFailed(std::int16_t code, const std::string&) override {
        events.push_back("joinfailed:" + std::to_string(code));
    }
    void OnJoinRandomFailed(std::int16_t code, const std::string&) override {
        events.push_back("randomfailed:" + std::to_string(code));
    }
    void OnLeftRoom() override { events.push_back("leftroom"); }
    void OnPlayerEnteredRoom(const PlayerRef& p) override {
        events.push_back("entered:" + std::to_string(p->actor_number));
    }
    void OnPlayerLeftRoom(const PlayerRef& p) override {
        // Actor 2 gives "left:2" when gone for good and "left:2:inactive" when still flagged
        // inactive.
        events.push_back("left:" + std::to_string(p->actor_number) + (p->is_inactive ? ":inactive" : ""));
    }
    void OnRoomPropertiesUpdate(const PropertyTable& t) override {
        events.push_back("roomprops");
        room_prop_changes.push_back(t);
    }
    void OnPlayerPropertiesUpdate(const PlayerRef& p, const PropertyTable& t) override {
        events.push_back("playerprops:" + std::to_string(p->actor_number));
        player_prop_changes.emplace_back(p->actor_number, t);
    }
    void OnMasterClientSwitched(const PlayerRef& p) override {
        events.push_back("masterswitch:" + std::to_string(p->actor_number));
    }
    void OnNetworkObjectCreated(const std::shared_ptr<NetworkView>& v) override {
        events.push_back("objcreated:" + std::to_string(v->view_id));
        created.push_back(v);
    }
    void OnNetworkObjectDestroyed(const std::shared_ptr<NetworkView>& v) override {
        events.push_back("objdestroyed:" + std::to_string(v->view_id));
        destroyed.push_back(v->view_id);
    }
};

class RoomFixture : public ::testing::Test {
protected:
    void SetUp() override { StartServer(); }
    void TearDown() override {
        // Clients go first, while the server is still running; the pointer check covers a test
        // that has no server.
        peers_.clear();
        if (server_) server_->Stop();
    }

    // A test can call this again with its own settings to replace the server from SetUp. It must
    // return void because ASSERT_TRUE returns from the function on failure.
    void StartServer(roomsvc::RoomServerSettings settings = {}) {
        settings.port = 0;
        // A value of exactly 10000 becomes 3000, even if the caller chose it; any other value,
        // such as 500, is kept.
        if (settings.peer_timeout_ms == 10000) settings.peer_timeout_ms = 3000;
        server_ = std::make_unique<roomsvc::RoomServer>(settings);
        ASSERT_TRUE(server_->Start());
    }

    ConnectSettings Where(const std::string& version = "v1") const {
        ConnectSettings s;
        s.host = "127.0.0.1";
        // Reads the port actually bound, so the server must already be started.
        s.port = server_->port();
        s.game_version = version;
        return s;
    }

    // A client connected to the master server (not in the lobby).
    Peer& Connect(const std::string& nick, const std::string& version = "v1") {
        // Each peer is held by pointer, so references returned earlier stay valid when the vector
        // grows.
        peers_.push_back(std::make_unique<Peer>());
        Peer& p = *peers_.back();
        p.client.set_nick_name(nick);
        // EXPECT is used because this function returns a reference; a failure is recorded and the
        // test carries on with an unconnected client.
        EXPECT_TRUE(p.client.Connect(Where(version)));
        EXPECT_TRUE(PumpUntil([&] { return p.client.is_connected_and_ready(); }))
            << nick << " did not connect";
        return p;
    }

    Peer& InRoom(const std::string& nick, const std::string& room, const RoomOptions& options = {}) {
        Peer& p = Connect(nick);
        p.client.CreateRoom(room, options);
        EXPECT_TRUE(PumpUntil([&] { return p.client.in_room(); })) << nick << " did not create " << room;
        return p;
    }

    Peer& Joiner(const std::string& nick, const std::string& room) {
        Peer& p = Connect(nick);
        p.client.JoinRoom(room);
        EXPECT_TRUE(PumpUntil([&] { return p.client.in_room(); })) << nick << " did not join " << room;
        return p;
    }

    // Services every client until `done` holds (real network, so real waiting, bounded).
    bool PumpUntil(const std::function<bool()>& done, double seconds = 5.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested only after a full service pass, so zero seconds returns false
        // without testing it.
        while (std::chrono::steady_clock::now() < until) {
            // Services all peers, since one client's progress may depend on another's; the
            // condition must not add peers.
            for (auto& p : peers_) p->client.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Services for a while (to show that something does NOT arrive).
    void PumpFor(double seconds) {
        // The condition never holds, so the full time is spent and the false result is ignored.
        PumpUntil([] { return false; }, seconds);
    }

    std::unique_ptr<roomsvc::RoomServer> server_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace roomtest

#pragma once
// Several players of the room layer in one process: each a room runtime of its own with the
// layer's components bound to it, against an in-process room server on a free loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/net/NetworkViewComponent.h"
#include "engine/net/RoomRuntime.h"
#include "game/SDK-Wrappers/Photon/PhotonInRoomManager.h"
#include "game/SDK-Wrappers/Photon/PhotonManager.h"
#include "game/SDK-Wrappers/Photon/PhotonMasterClientSwitcher.h"
#include "game/SDK-Wrappers/Photon/RoomManagement.h"
#include "game/SDK-Wrappers/Photon/RoomPlayersIndexing.h"
#include "services/room/RoomServer.h"

namespace phototest {

using namespace XQ::Photon;
using engine::GameObject;
using engine::net::RoomRuntime;

// A component bound to `rt` before its first hooks run.
template <class T>
T* AddBound(RoomRuntime* rt, const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    T* c = go->AddComponent<T>();
    c->set_runtime(rt);
    go->SetActive(true);
    return c;
}

struct Player {
    RoomRuntime* rt = nullptr;
    PhotonManager* pm = nullptr;
    RoomManagement* rm = nullptr;
    engine::net::RoomClient& client() const { return rt->client(); }
};

class PhotonTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        roomsvc::RoomServerSettings s;
        s.port = 0;
        // A take-over may follow the master's silence at once: these tests step the silence in
        // frames, not in real time.
        s.master_silence_ms = 0;
        server_ = std::make_unique<roomsvc::RoomServer>(s);
        ASSERT_TRUE(server_->Start());
    }
    void TearDown() override {
        engine::PlayerLoop::ResetAll();
        server_->Stop();
    }

    // Frames of no time until `done` holds; the network runs on real threads, so the bound is
    // a safety net in real time and nothing checked depends on how long anything took.
    static bool Pump(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            engine::PlayerLoop::Frame(0.0f);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    Player Connect(const std::string& nick, bool autoJoinLobby = true) {
        Player p;
        p.rt = RoomRuntime::Create(nick);
        auto settings = std::make_shared<engine::net::RoomConnectionSettings>();
        settings->server_port = server_->port();
        p.rt->set_settings(settings);
        p.client().set_nick_name(nick);
        p.pm = AddBound<PhotonManager>(p.rt, nick + "-manager");
        p.pm->AutoJoinLobby = autoJoinLobby;
        p.rm = AddBound<RoomManagement>(p.rt, nick + "-rooms");
        p.pm->ConnectHere("XQB");
        EXPECT_TRUE(Pump([&] { return autoJoinLobby ? p.client().in_lobby() : p.client().is_connected_and_ready(); }))
            << nick;
        return p;
    }

    static bool InRoom(const Player& p) { return p.client().in_room(); }

    std::unique_ptr<roomsvc::RoomServer> server_;
};

}  // namespace phototest

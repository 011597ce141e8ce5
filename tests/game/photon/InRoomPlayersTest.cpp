// The in-room registry, room indexes and badges across joins and leaves, and the master's
// heartbeat hand-over, with several players in one process.
#include "PhotonTestSupport.h"
#include "engine/core/Log.h"

namespace {

using namespace phototest;
using engine::net::NetValue;
using engine::net::PlayerRef;

// A player in a room with the in-room components.
struct Member {
    Player p;
    PhotonInRoomManager* irm = nullptr;
    RoomPlayersIndexing* idx = nullptr;
    PhotonMasterClientSwitcher* sw = nullptr;
    int Index() const { return RoomPlayersIndexingExtensions::GetPlayerIndex(p.client(), p.client().local_player()); }
    int Actor() const { return p.client().local_player()->actor_number; }
};

class InRoomPlayersTest : public PhotonTest {
protected:
    Member Enter(const std::string& nick, bool create, bool indexing = true) {
        Member r;
        r.p = Connect(nick);
        if (create)
            EXPECT_TRUE(r.p.rm->Create(RoomProperty("Room", nick, 500, 1, 10, "Map", false, "")));
        else
            EXPECT_TRUE(r.p.rm->Join("500"));
        EXPECT_TRUE(Pump([&] { return InRoom(r.p); })) << nick;
        r.irm = AddBound<PhotonInRoomManager>(r.p.rt, nick + "-in-room");
        if (indexing) r.idx = AddBound<RoomPlayersIndexing>(r.p.rt, nick + "-indexing");
        GameObject* go = GameObject::Create(nick + "-switcher");
        go->SetActive(false);
        auto* view = go->AddComponent<engine::net::NetworkViewComponent>();
        view->scene_view_id = PhotonMasterClientSwitcher::kSceneViewId;
        r.sw = go->AddComponent<PhotonMasterClientSwitcher>();
        r.sw->set_runtime(r.p.rt);
        r.p.rt->AddSceneView(view);
        // Frame time moves only through Tick, so the heartbeat follows the test's clock.
        r.sw->masterClientHearBeatTimeout = 1.0f;
        go->SetActive(true);
        return r;
    }
    static int MasterOf(const Member& r) { return r.p.client().master_client()->actor_number; }
};

TEST_F(InRoomPlayersTest, IndexesAreDenseAndReusedSmallestFirstAcrossJoinsAndLeaves) {
    Member a = Enter("Ann", true);
    ASSERT_TRUE(Pump([&] { return a.Index() == 0; }));  // alone: 0
    Member b = Enter("Ben", false);
    Member c = Enter("Cid", false);
    ASSERT_TRUE(Pump([&] { return b.Index() == 1 && c.Index() == 2; }));
    EXPECT_EQ(a.idx->PlayersIndices.rfind("all players: ", 0), 0u);

    // Ben leaves: Cid keeps 2, the next newcomer takes the freed 1.
    b.p.client().LeaveRoom();
    ASSERT_TRUE(Pump([&] { return a.p.client().players().size() == 2 && c.p.client().players().size() == 2; }));
    Member d = Enter("Dot", false);
    ASSERT_TRUE(Pump([&] { return d.Index() == 1; }));
    EXPECT_EQ(c.Index(), 2);
    EXPECT_EQ(a.Index(), 0);

    // Back in the lobby the index is gone locally, so the next room starts without one.
    EXPECT_TRUE(Pump([&] { return b.p.client().in_lobby(); }));
    EXPECT_EQ(b.p.client().local_player() ? b.Index() : -1, -1);
}

TEST_F(InRoomPlayersTest, ANewcomerDoesNotTakeTheIndexOfAPlayerWhoMayComeBack) {
    Member a = Enter("Ann", true);
    Member b = Enter("Ben", false);
    ASSERT_TRUE(Pump([&] { return a.Index() == 0 && b.Index() == 1; }));
    b.p.client().LeaveRoom(/*become_inactive=*/true);  // held for the room's time-to-live
    ASSERT_TRUE(Pump([&] { return a.p.client().players().size() == 1; }));
    Member c = Enter("Cid", false);
    ASSERT_TRUE(Pump([&] { return c.Index() == 2; }));
    EXPECT_EQ(a.irm->PlayerList.size(), 2u);
}

TEST_F(InRoomPlayersTest, APlayerWaitsForEveryEarlierPlayerToHoldAnIndex) {
    Member a = Enter("Ann", true);
    Member b = Enter("Ben", false, /*indexing=*/false);  // takes no index of his own yet
    Member c = Enter("Cid", false);
    ASSERT_TRUE(Pump([&] { return a.Index() == 0 && c.p.client().players().size() == 3; }));
    for (int i = 0; i < 30; ++i) engine::PlayerLoop::Frame(0.0f);
    EXPECT_EQ(c.Index(), -1);  // Ben, before him, has none
    b.idx = AddBound<RoomPlayersIndexing>(b.p.rt, "Ben-indexing");
    ASSERT_TRUE(Pump([&] { return b.Index() == 1 && c.Index() == 2; }));

    // Offline every index reads 0 and nothing is written.
    c.p.client().set_offline_mode(true);
    EXPECT_EQ(RoomPlayersIndexingExtensions::GetPlayerIndex(c.p.client(), c.p.client().player(b.Actor())), 0);
    EXPECT_FALSE(c.irm->SetPlayerBadge(c.p.client().local_player(), 2));
    EXPECT_EQ(c.irm->GetPlayerBadge(c.p.client().local_player()), -1);
    c.p.client().set_offline_mode(false);
    engine::LogCapture logs;
    XQ::Common::DebugLogger::ForceEnabled = true;
    RoomPlayersIndexingExtensions::SetPlayerIndex(c.p.client(), c.p.client().local_player(), -1);
    RoomPlayersIndexingExtensions::SetPlayerIndex(c.p.client(), c.p.client().local_player(), 256);
    EXPECT_EQ(logs.CountContaining("Setting invalid playerNumber: "), 2);
    EXPECT_EQ(c.Index(), 2);
}

TEST_F(InRoomPlayersTest, TheRegistryFollowsJoinsLeavesBadgesAndCharacters) {
    Member a = Enter("Ann", true);
    std::vector<std::string> seen;
    a.irm->NewPlayerEntered += [&](const PlayerRef& p) { seen.push_back("in:" + p->nick_name); };
    a.irm->PlayerLeft += [&](const PlayerRef& p) { seen.push_back("out:" + p->nick_name); };
    EXPECT_EQ(a.irm->GetPlayerList().size(), 1u);
    Member b = Enter("Ben", false);
    ASSERT_TRUE(Pump([&] { return a.irm->PlayerList.size() == 2; }));
    EXPECT_EQ(b.irm->PlayerList.size(), 2u);  // filled from the room when made

    // Badges: the range -1..11 only, on both sides.
    struct Case {
        int badge;
        bool set;
    } cases[] = {{-1, true}, {0, true}, {11, true}, {12, false}, {-2, false}};
    for (const Case& c : cases) EXPECT_EQ(b.irm->SetPlayerBadge(b.p.client().local_player(), c.badge), c.set) << c.badge;
    ASSERT_TRUE(Pump([&] { return a.irm->GetPlayerBadge(a.p.client().player(b.Actor())) == 11; }));
    // Values no badge can have, written around the check, read as none.
    for (NetValue bad : {NetValue(std::int32_t{99}), NetValue("3"), NetValue(std::uint8_t{3})}) {
        b.p.client().SetLocalPlayerProperties({{PhotonInRoomManager::PlayerSelectedBadge, bad}});
        ASSERT_TRUE(Pump([&] {
            auto p = a.p.client().player(b.Actor());
            return p && p->custom_properties.at(PhotonInRoomManager::PlayerSelectedBadge) == bad;
        }));
        EXPECT_EQ(a.irm->GetPlayerBadge(a.p.client().player(b.Actor())), -1);
    }
    EXPECT_EQ(a.irm->GetPlayerBadge(nullptr), -1);
    EXPECT_EQ(a.irm->ColorOf(-1), a.irm->Colors.front());
    EXPECT_EQ(a.irm->ColorOf(1000), a.irm->Colors.front());

    // Characters: the first registration stays; a leaver's character goes, registered or not.
    auto* first = GameObject::Create("first")->AddComponent<engine::net::NetworkViewComponent>();
    auto* second = GameObject::Create("second")->AddComponent<engine::net::NetworkViewComponent>();
    a.irm->AddPlayerCharacter(b.Actor(), first);
    a.irm->AddPlayerCharacter(b.Actor(), second);
    EXPECT_EQ(a.irm->GetPlayerCharacter(b.Actor()), first);
    a.irm->AddPlayerCharacter(77, second);
    auto stranger = std::make_shared<engine::net::RoomPlayer>();
    stranger->actor_number = 77;
    a.irm->OnPlayerLeftRoom(stranger);
    EXPECT_EQ(a.irm->GetPlayerCharacter(77), nullptr);

    b.p.client().LeaveRoom();
    ASSERT_TRUE(Pump([&] { return a.irm->PlayerList.size() == 1; }));
    EXPECT_EQ(a.irm->GetPlayerCharacter(2), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"in:Ben", "out:Ben"}));
}

TEST_F(InRoomPlayersTest, WhenTheMasterFallsSilentItsNextPlayerTakesOverByHeartbeat) {
    Member a = Enter("Ann", true), b = Enter("Ben", false), c = Enter("Cid", false);
    ASSERT_TRUE(Pump([&] { return a.p.client().players().size() == 3 && c.p.client().players().size() == 3; }));
    ASSERT_EQ(MasterOf(b), a.Actor());

    // The master beats every second; only its next player counts the silence.
    for (int i = 0; i < 5; ++i) a.sw->Tick(0.25f), b.sw->Tick(0.25f), c.sw->Tick(0.25f);
    ASSERT_TRUE(Pump([&] { return b.sw->lastSavedTimeStamp == 0.0f; }));
    EXPECT_EQ(c.sw->lastSavedTimeStamp, 0.0f);

    // A beat from someone other than the master is not heard.
    b.sw->lastSavedTimeStamp = 0.5f;
    c.sw->GetComponent<engine::net::NetworkViewComponent>()->RPCTo("CheckNetworkLag", b.Actor());
    for (int i = 0; i < 30; ++i) engine::PlayerLoop::Frame(0.0f);
    EXPECT_EQ(b.sw->lastSavedTimeStamp, 0.5f);
    b.sw->lastSavedTimeStamp = 0.0f;

    // Ann falls silent: 2 s is not yet too long; the frame after it is.
    for (int i = 0; i < 4; ++i) b.sw->Tick(0.5f), c.sw->Tick(0.5f);
    for (int i = 0; i < 30; ++i) engine::PlayerLoop::Frame(0.0f);
    EXPECT_EQ(MasterOf(b), a.Actor());
    b.sw->Tick(0.5f);
    ASSERT_TRUE(Pump([&] { return MasterOf(a) == b.Actor() && MasterOf(b) == b.Actor() && MasterOf(c) == b.Actor(); }));
    // The new master beats on its next frame; the player after it waits 5 s before it may take over.
    EXPECT_EQ(b.sw->lastSavedTimeStamp, b.sw->masterClientHearBeatTimeout);
    EXPECT_EQ(c.sw->lastSavedTimeStamp, PhotonMasterClientSwitcher::kWaitAfterSwitch);
    for (int i = 0; i < 10; ++i) c.sw->Tick(0.5f);
    for (int i = 0; i < 30; ++i) engine::PlayerLoop::Frame(0.0f);
    EXPECT_EQ(MasterOf(c), b.Actor());
    b.sw->Tick(0.01f);
    ASSERT_TRUE(Pump([&] { return c.sw->lastSavedTimeStamp == 0.0f; }));
}

TEST_F(InRoomPlayersTest, AloneInARoomNobodyBeatsAndNobodyTakesOver) {
    Member a = Enter("Ann", true);
    engine::LogCapture logs;
    for (int i = 0; i < 10; ++i) a.sw->Tick(0.5f);
    for (int i = 0; i < 10; ++i) engine::PlayerLoop::Frame(0.0f);
    EXPECT_EQ(MasterOf(a), a.Actor());
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
}

}  // namespace

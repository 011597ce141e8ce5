// Several clients in one process against an in-process room server on loopback.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "tests/services/room/RoomTestSupport.h"

namespace roomtest {
namespace {

const RoomInfo* Latest(const Peer& p, const std::string& name) {
    for (auto it = p.room_updates.rbegin(); it != p.room_updates.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

using RoomServiceTest = RoomFixture;

TEST_F(RoomServiceTest, LobbyListsVisibleRoomsThenDeltasPerGameVersion) {
    Peer& watcher = Connect("watcher");
    Peer& other_version = Connect("old", "v0");
    ASSERT_TRUE(watcher.client.JoinLobby());
    ASSERT_TRUE(other_version.client.JoinLobby());
    ASSERT_TRUE(PumpUntil([&] { return watcher.client.in_lobby() && other_version.client.in_lobby(); }));
    EXPECT_EQ(watcher.events, (std::vector<std::string>{"connected", "master", "lobby", "roomlist"}));
    EXPECT_TRUE(watcher.room_updates.empty());

    RoomOptions o;
    o.max_players = 5;
    o.custom_properties = {{"N", "Sam's room"}, {"ruid", 42}, {"hidden", true}};
    o.lobby_properties = {"N", "ruid"};
    Peer& host = InRoom("host", "42", o);
    RoomOptions invisible;
    invisible.is_visible = false;
    InRoom("ghost", "ghost", invisible);
    ASSERT_TRUE(PumpUntil([&] { return Latest(watcher, "42") != nullptr; }));
    const RoomInfo* e = Latest(watcher, "42");
    EXPECT_EQ(e->custom_properties, (PropertyTable{{"N", "Sam's room"}, {"ruid", 42}}));  // lobby keys only
    EXPECT_EQ(e->player_count, 1);
    EXPECT_EQ(e->max_players, 5);
    EXPECT_FALSE(e->removed_from_list);

    // A change to a lobby key and a new player both reach the list.
    host.client.SetRoomProperties({{"N", "renamed"}});
    Joiner("guest", "42");
    ASSERT_TRUE(PumpUntil([&] {
        const RoomInfo* r = Latest(watcher, "42");
        return r && r->player_count == 2 && r->custom_properties.at("N").as_text() == "renamed";
    }));
    EXPECT_EQ(watcher.client.rooms_count(), 2);  // the service's total counts the invisible room too
    EXPECT_EQ(watcher.client.lobby_rooms().size(), 1u);
    EXPECT_EQ(Latest(watcher, "ghost"), nullptr);

    // Everyone leaves: the room goes, and the list says so.
    for (auto& p : peers_)
        if (p->client.in_room()) p->client.LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] { return Latest(watcher, "42")->removed_from_list; }));
    EXPECT_TRUE(watcher.client.lobby_rooms().empty());
    // Another game version never saw any of it.
    EXPECT_TRUE(other_version.room_updates.empty());
}

TEST_F(RoomServiceTest, CreateJoinJoinRandomAndLeave) {
    RoomOptions five;
    five.max_players = 5;
    five.custom_properties = {{"P", false}, {"L", "City"}};
    five.lobby_properties = {"P", "L"};
    RoomOptions priv = five;
    priv.custom_properties["P"] = true;
    RoomOptions four = five;
    four.max_players = 4;
    Peer& a = InRoom("a", "private", priv);
    InRoom("b", "four", four);
    Peer& c = InRoom("c", "public", five);

    // Duplicate name, missing room.
    Peer& d = Connect("d");
    d.client.CreateRoom("public", five);
    ASSERT_TRUE(PumpUntil([&] { return d.Saw("createfailed:102"); }));
    d.client.JoinRoom("nowhere");
    ASSERT_TRUE(PumpUntil([&] { return d.Saw("joinfailed:103"); }));
    EXPECT_TRUE(d.client.is_connected_and_ready());

    // Join random with {"P": false} and max 5 finds only "public".
    ASSERT_TRUE(d.client.JoinRandomRoom({{"P", false}}, 5));
    ASSERT_TRUE(PumpUntil([&] { return d.client.in_room(); }));
    EXPECT_EQ(d.client.current_room()->name, "public");
    EXPECT_EQ(d.client.local_player()->actor_number, 2);
    ASSERT_TRUE(PumpUntil([&] { return c.Saw("entered:2"); }));

    // A filter nobody matches (a key the lobby does not list counts as no match).
    Peer& e = Connect("e");
    e.client.JoinRandomRoom({{"L", "Desert"}}, 0);
    ASSERT_TRUE(PumpUntil([&] { return e.Saw("randomfailed:106"); }));
    e.client.JoinRandomRoom({{"hidden-key", 1}}, 0);
    ASSERT_TRUE(PumpUntil([&] { return e.Count("randomfailed:106") == 2; }));

    // Actor numbers rise in join order; players are listed in actor order.
    e.client.JoinRoom("public");
    ASSERT_TRUE(PumpUntil([&] { return e.client.in_room(); }));
    std::vector<int> actors;
    for (const auto& p : e.client.players()) actors.push_back(p->actor_number);
    EXPECT_EQ(actors, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(e.client.next_player(3)->actor_number, 1);  // wraps

    // Leave: the leaver is back on the master server, the others hear of it.
    ASSERT_TRUE(d.client.LeaveRoom());
    ASSERT_TRUE(PumpUntil([&] { return d.Saw("leftroom") && c.Saw("left:2") && e.Saw("left:2"); }));
    EXPECT_EQ(d.events.back(), "master");
    EXPECT_TRUE(d.client.is_connected_and_ready());
    EXPECT_FALSE(d.client.in_room());
    EXPECT_EQ(c.client.players().size(), 2u);
    // A later joiner gets a fresh actor number, never the leaver's.
    d.client.JoinRoom("public");
    ASSERT_TRUE(PumpUntil([&] { return d.client.in_room(); }));
    EXPECT_EQ(d.client.local_player()->actor_number, 4);
    (void)a;
}

TEST_F(RoomServiceTest, FullClosedAndSecretRoomsRefuseJoins) {
    RoomOptions two;
    two.max_players = 2;
    InRoom("a", "two", two);
    Joiner("b", "two");
    Peer& c = Connect("c");
    c.client.JoinRoom("two");
    ASSERT_TRUE(PumpUntil([&] { return c.Saw("joinfailed:104"); }));

    RoomOptions secret;
    secret.join_secret = "1234";
    Peer& host = InRoom("h", "locked", secret);
    c.client.JoinRoom("locked", "0000");
    ASSERT_TRUE(PumpUntil([&] { return c.Saw("joinfailed:107"); }));
    c.client.JoinRandomRoom({}, 0);  // random never picks a room with a secret (or a full one)
    ASSERT_TRUE(PumpUntil([&] { return c.Saw("randomfailed:106"); }));
    c.client.JoinRoom("locked", "1234");
    ASSERT_TRUE(PumpUntil([&] { return c.client.in_room(); }));
    c.client.LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] { return c.client.is_connected_and_ready() && !c.client.in_room(); }));

    host.client.SetRoomOpen(false);
    ASSERT_TRUE(PumpUntil([&] { return !host.client.current_room()->is_open; }));
    c.client.JoinRoom("locked", "1234");
    ASSERT_TRUE(PumpUntil([&] { return c.Saw("joinfailed:105"); }));
}

TEST_F(RoomServiceTest, MasterHandOverAndRefusedTakeOver) {
    engine::LogCapture logs;
    roomsvc::RoomServerSettings quick;
    quick.master_silence_ms = 300;
    StartServer(quick);
    Peer& a = InRoom("a", "r");
    Peer& b = Joiner("b", "r");
    Peer& c = Joiner("c", "r");
    Peer& d = Joiner("d", "r");
    ASSERT_TRUE(PumpUntil([&] { return a.client.players().size() == 4; }));
    EXPECT_TRUE(a.client.is_master_client());

    // Actor 4 is not the master's next player: refused, logged, nothing changes.
    d.client.SetMasterClient(4);
    ASSERT_TRUE(PumpUntil([&] { return logs.Contains("may not make actor 4 the master"); }));
    // Nor may anyone but the master hand the role to a third player.
    c.client.SetMasterClient(2);
    ASSERT_TRUE(PumpUntil([&] { return logs.Contains("may not make actor 2 the master"); }));
    // A marker from the same sender: once everyone has it, any switch the refusals caused has arrived.
    c.client.SetLocalPlayerProperties({{"mk", 1}});
    ASSERT_TRUE(PumpUntil([&] {
        for (auto* p : {&a, &b, &d})
            if (!p->client.player(3) || p->client.player(3)->custom_properties.count("mk") == 0) return false;
        return true;
    }));
    EXPECT_EQ(server_->stats().rooms, 1);
    for (auto* p : {&a, &b, &c, &d}) EXPECT_EQ(p->client.master_client()->actor_number, 1);

    // The master's next player may take over himself, but not while the master is at work...
    a.client.SetRoomProperties({{"beat", 1}});
    ASSERT_TRUE(PumpUntil([&] { return b.Saw("roomprops"); }));
    b.client.SetMasterClient(2);
    ASSERT_TRUE(PumpUntil([&] { return logs.Contains("a take-over needs 300 ms of silence"); }));
    EXPECT_EQ(a.client.master_client()->actor_number, 1);
    // ...only once the server has heard nothing from him for the heartbeat's time.
    PumpFor(0.35);
    b.client.SetMasterClient(2);
    ASSERT_TRUE(PumpUntil([&] {
        return a.Saw("masterswitch:2") && b.Saw("masterswitch:2") && c.Saw("masterswitch:2") &&
               d.Saw("masterswitch:2");
    }));
    EXPECT_TRUE(b.client.is_master_client());

    // The master drops: the server picks the lowest remaining actor and tells everyone.
    b.client.Disconnect();
    ASSERT_TRUE(PumpUntil(
        [&] { return a.Saw("masterswitch:1") && c.Saw("masterswitch:1") && d.Saw("masterswitch:1"); }));
    EXPECT_TRUE(a.client.is_master_client());
    // The master may hand over to anyone.
    a.client.SetMasterClient(4);
    ASSERT_TRUE(PumpUntil([&] { return d.client.is_master_client() && c.Saw("masterswitch:4"); }));
}

TEST_F(RoomServiceTest, TypedPropertiesRoundTripAndNullDeletes) {
    engine::LogCapture logs;
    Peer& a = InRoom("a", "r");
    Peer& b = Joiner("b", "r");
    PropertyTable sent = {
        {"pI", NetValue(std::uint8_t{3})},
        {"ruid", 3},
        {"P", true},
        {"N", "text"},
        {"KMST", 1234.5678901},
        {"f", 0.25f},
        {"pos", Vec3{1, 2, 3}},
        {"rot", Quat{0, 0, 0.5f, 0.5f}},
    };
    a.client.SetRoomProperties(sent);
    ASSERT_TRUE(
        PumpUntil([&] { return a.Saw("roomprops") && b.Saw("roomprops"); }));  // the sender hears it too
    const PropertyTable& got = b.client.current_room()->custom_properties;
    EXPECT_EQ(got, sent);
    EXPECT_EQ(got.at("pI").kind(), NetKind::Byte);
    EXPECT_EQ(got.at("ruid").kind(), NetKind::Int);
    EXPECT_EQ(got.at("KMST").kind(), NetKind::Double);
    EXPECT_EQ(got.at("f").kind(), NetKind::Float);

    // Only the changed keys travel; null deletes.
    a.client.SetRoomProperties({{"N", nullptr}, {"P", false}});
    ASSERT_TRUE(PumpUntil([&] { return b.room_prop_changes.size() == 2; }));
    EXPECT_EQ(b.room_prop_changes[1], (PropertyTable{{"N", nullptr}, {"P", false}}));
    EXPECT_EQ(b.client.current_room()->custom_properties.count("N"), 0u);
    EXPECT_FALSE(b.client.current_room()->custom_properties.at("P").as_bool(true));

    // Player properties: one's own, seen by all; another's is refused by the server.
    b.client.SetLocalPlayerProperties({{"pSB", 5}});
    b.client.SetScore(120);
    ASSERT_TRUE(PumpUntil([&] { return a.client.player(2)->score() == 120; }));
    EXPECT_EQ(a.client.player(2)->custom_properties.at("pSB").as_int(), 5);
    b.client.SetPlayerProperties(1, {{"pSB", 9}});
    ASSERT_TRUE(PumpUntil([&] { return logs.Contains("may not set the properties of actor 1"); }));
    b.client.SetLocalPlayerProperties({{"mk", 1}});  // a marker behind the refused change
    ASSERT_TRUE(PumpUntil([&] { return a.client.player(2)->custom_properties.count("mk") == 1; }));
    EXPECT_EQ(a.client.local_player()->custom_properties.count("pSB"), 0u);
    b.client.SetLocalPlayerProperties({{"pSB", nullptr}});
    ASSERT_TRUE(PumpUntil([&] { return a.client.player(2)->custom_properties.count("pSB") == 0; }));

    // Removing a key locally sends nothing.
    a.client.SetLocalPlayerProperties({{"pI", NetValue(std::uint8_t{0})}});
    ASSERT_TRUE(PumpUntil([&] { return b.client.player(1)->custom_properties.count("pI") == 1; }));
    a.client.RemoveLocalPlayerPropertyLocally("pI");
    EXPECT_EQ(a.client.local_player()->custom_properties.count("pI"), 0u);
    a.client.SetLocalPlayerProperties({{"mk", 2}});  // a marker: anything sent before it is there
    ASSERT_TRUE(PumpUntil([&] {
        auto it = b.client.player(1)->custom_properties.find("mk");
        return it != b.client.player(1)->custom_properties.end() && it->second.as_int() == 2;
    }));
    EXPECT_EQ(b.client.player(1)->custom_properties.count("pI"), 1u);
}

TEST_F(RoomServiceTest, RemoteCallsCarryTheSenderAndBufferedOnesReplayInOrder) {
    Peer& a = InRoom("a", "r");
    std::vector<std::pair<std::string, int>> seen_b, seen_c;
    auto view_a = a.client.AddSceneView(7);
    std::vector<int> own_calls;
    view_a->OnRpc("Step", [&](const RpcCall& c) { own_calls.push_back(c.args.at(0).as_int()); });
    for (int i = 0; i < 5; ++i) a.client.Rpc(7, "Step", RpcTarget::AllBuffered, {i});
    a.client.Rpc(7, "Step", RpcTarget::Others, {99});               // not buffered
    a.client.Rpc(7, "Step", RpcTarget::AllBufferedViaServer, {5});  // buffered, back via the server
    ASSERT_TRUE(PumpUntil([&] { return own_calls.size() == 6; }));
    EXPECT_EQ(own_calls, (std::vector<int>{0, 1, 2, 3, 4, 5}));  // "All" ran at once locally

    // The late joiner registers its scene view before joining (as a scene would).
    auto late = std::make_unique<Peer>();
    auto view_b = late->client.AddSceneView(7);
    std::vector<int> replayed;
    std::vector<int> senders;
    view_b->OnRpc("Step", [&](const RpcCall& c) {
        replayed.push_back(c.args.at(0).as_int());
        senders.push_back(c.sender_actor);
    });
    peers_.push_back(std::move(late));
    Peer& b = *peers_.back();
    b.client.Connect(Where());
    ASSERT_TRUE(PumpUntil([&] { return b.client.is_connected_and_ready(); }));
    b.client.JoinRoom("r");
    ASSERT_TRUE(PumpUntil([&] { return replayed.size() == 6; }));
    EXPECT_EQ(replayed, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(senders, std::vector<int>(6, 1));

    // A call to one player carries the true sender's actor number.
    std::vector<int> lag_from;
    view_a->OnRpc("CheckNetworkLag", [&](const RpcCall& c) { lag_from.push_back(c.sender_actor); });
    b.client.RpcTo(7, "CheckNetworkLag", 1);
    ASSERT_TRUE(PumpUntil([&] { return lag_from.size() == 1; }));
    EXPECT_EQ(lag_from[0], 2);

    // The buffer goes with its sender: a joiner after a's leave gets nothing.
    a.client.LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] { return b.Saw("left:1"); }));
    auto later = std::make_unique<Peer>();
    auto view_c = later->client.AddSceneView(7);
    int got_c = 0;
    view_c->on_any_rpc = [&](const RpcCall&) { ++got_c; };
    peers_.push_back(std::move(later));
    Peer& c = *peers_.back();
    c.client.Connect(Where());
    ASSERT_TRUE(PumpUntil([&] { return c.client.is_connected_and_ready(); }));
    c.client.JoinRoom("r");
    ASSERT_TRUE(PumpUntil([&] { return c.client.in_room(); }));
    // A marker of c's own: a replay of the calls would have reached c before it.
    const int propsBefore = c.Count("roomprops");
    c.client.SetRoomProperties({{"mk", 1}});
    ASSERT_TRUE(PumpUntil([&] { return c.Count("roomprops") > propsBefore; }));
    EXPECT_EQ(got_c, 0);
}

TEST_F(RoomServiceTest, CallsViaServerArriveInTheSameOrderEverywhere) {
    Peer& a = InRoom("a", "r");
    Peer& b = Joiner("b", "r");
    std::vector<std::string> order_a, order_b;
    a.client.AddSceneView(3)->OnRpc("ReceiveMessage",
                                    [&](const RpcCall& c) { order_a.push_back(c.args[0].as_text()); });
    b.client.AddSceneView(3)->OnRpc("ReceiveMessage",
                                    [&](const RpcCall& c) { order_b.push_back(c.args[0].as_text()); });
    for (int i = 0; i < 10; ++i) {
        a.client.Rpc(3, "ReceiveMessage", RpcTarget::AllViaServer, {"a" + std::to_string(i)});
        b.client.Rpc(3, "ReceiveMessage", RpcTarget::AllViaServer, {"b" + std::to_string(i)});
        a.client.Service();
        b.client.Service();
    }
    ASSERT_TRUE(PumpUntil([&] { return order_a.size() == 20 && order_b.size() == 20; }));
    EXPECT_EQ(order_a, order_b);
}

TEST_F(RoomServiceTest, PausedQueueHoldsMessagesAndDeliversThemInOrder) {
    Peer& a = InRoom("a", "r");
    Peer& b = Joiner("b", "r");
    std::vector<int> got;
    b.client.AddSceneView(5)->OnRpc("N", [&](const RpcCall& c) { got.push_back(c.args[0].as_int()); });
    a.client.AddSceneView(5);
    b.client.set_message_queue_running(false);
    for (int i = 0; i < 20; ++i) a.client.Rpc(5, "N", RpcTarget::Others, {i});
    a.client.SetRoomProperties({{"k", 1}});
    ASSERT_TRUE(PumpUntil([&] { return b.client.inbox_size() >= 21; }));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(b.Saw("roomprops"));
    b.client.set_message_queue_running(true);
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 20 && b.Saw("roomprops"); }));
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(got, expected);
}

TEST_F(RoomServiceTest, NetworkedObjectStreamsReachOthersAndDieWithTheirOwner) {
    Peer& a = InRoom("a", "r");
    Peer& b = Joiner("b", "r");
    auto car = a.client.Instantiate("Player-Cars/c1", Vec3{1, 2, 3}, Quat{0, 0.7f, 0, 0.7f}, 0,
                                    {"{\"Paint\":1}", false, "Sam"});
    ASSERT_TRUE(car);
    EXPECT_TRUE(car->is_mine);
    EXPECT_EQ(car->view_id, 1001);
    int tick = 0;
    car->on_write_stream = [&](ValueList& out) {
        out.push_back(NetValue(++tick));
        out.push_back(NetValue(0.5f));
        out.push_back(NetValue(Vec3{float(tick), 0, 0}));
    };
    ASSERT_TRUE(PumpUntil([&] { return b.created.size() == 1; }));
    auto copy = b.created[0];
    EXPECT_EQ(copy->view_id, car->view_id);
    EXPECT_EQ(copy->resource_path, "Player-Cars/c1");
    EXPECT_EQ(copy->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(copy->owner_actor, 1);
    EXPECT_EQ(copy->creation_data, (ValueList{"{\"Paint\":1}", false, "Sam"}));
    EXPECT_FALSE(copy->is_mine);
    std::vector<int> ticks;
    copy->on_read_stream = [&](StreamReader& in, const StreamInfo& info) {
        EXPECT_EQ(info.sender_actor, 1);
        int t = in.Next().as_int();
        EXPECT_EQ(in.Next().as_float(), 0.5f);
        EXPECT_EQ(in.Next().as_vector3().x, float(t));
        ticks.push_back(t);
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= 3; }));
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));

    // Destroyed by its owner.
    ASSERT_TRUE(a.client.Destroy(car->view_id));
    ASSERT_TRUE(PumpUntil([&] { return b.Saw("objdestroyed:1001"); }));
    EXPECT_EQ(b.client.FindView(1001), nullptr);

    // A room object: only the master makes one, and it outlives the master.
    EXPECT_EQ(b.client.InstantiateRoomObject("Crown", {}, {}), nullptr);
    auto crown = a.client.InstantiateRoomObject("Crown", {}, {});
    ASSERT_TRUE(crown);
    auto mine = a.client.Instantiate("Main-Character", {}, {});
    ASSERT_TRUE(PumpUntil([&] { return b.created.size() == 3; }));
    a.client.LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] {
        return b.Count("objdestroyed:" + std::to_string(mine->view_id)) == 2 && b.Saw("masterswitch:2");
    }));
    auto crown_b = b.client.FindView(crown->view_id);
    ASSERT_TRUE(crown_b);
    EXPECT_TRUE(crown_b->is_mine);  // the new master steers it
    // A bad resource path never leaves the client.
    EXPECT_EQ(b.client.Instantiate("../secrets", {}, {}), nullptr);
}

// Real clocks over real loopback: a timing run, under the "load" label (ServerClockTest checks
// the clock itself with samples fed by hand).
TEST_F(RoomServiceTest, ClockAgreesAcrossClients) {
    if (!std::getenv("CARGAME_REAL_TIME")) GTEST_SKIP() << "real-time run: ctest -L load";
    Peer& a = InRoom("a", "r");
    Peer& b = Joiner("b", "r");
    Peer& c = Joiner("c", "r");
    PumpFor(0.4);  // the first burst of time requests
    double prev = 0;
    for (int i = 0; i < 5; ++i) {
        double ta = a.client.server_time(), tb = b.client.server_time(), tc = c.client.server_time();
        double ts = server_->now();
        EXPECT_NEAR(ta, tb, 0.020);
        EXPECT_NEAR(ta, tc, 0.020);
        EXPECT_NEAR(ta, ts, 0.020);
        EXPECT_GE(ta, prev);
        prev = ta;
        PumpFor(0.02);
    }
}

TEST_F(RoomServiceTest, DisconnectCauses) {
    Peer& a = Connect("a");
    a.client.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return a.Saw("disconnected:15"); }));
    EXPECT_EQ(a.client.state(), ClientState::Disconnected);

    // The game may report its own cause (application quit).
    a.client.Connect(Where());
    ASSERT_TRUE(PumpUntil([&] { return a.client.is_connected_and_ready(); }));
    a.client.Disconnect(DisconnectCause::ApplicationQuit);
    ASSERT_TRUE(PumpUntil([&] { return a.Saw("disconnected:18"); }));

    // Server kicks carry their cause; tests inject any.
    Peer& b = InRoom("b", "r");
    EXPECT_EQ(server_->KickUser(b.client.user_id(), DisconnectCause::ServerLogic), 1);
    ASSERT_TRUE(PumpUntil([&] { return b.Saw("disconnected:7"); }));
    EXPECT_FALSE(b.client.in_room());
    Peer& c = Connect("c");
    server_->KickUser(c.client.user_id(), DisconnectCause::InvalidRegion);
    ASSERT_TRUE(PumpUntil([&] { return c.Saw("disconnected:13"); }));

    // In the background the connection is kept alive only so long.
    Peer& bg = Connect("bg");
    bg.client.set_keep_alive_in_background_ms(100);
    bg.client.set_application_paused(true);
    ASSERT_TRUE(PumpUntil([&] { return bg.Saw("disconnected:6"); }));

    // Nothing listening there.
    Peer& d = *peers_.emplace_back(std::make_unique<Peer>());
    d.client.set_disconnect_timeout_ms(300);
    ConnectSettings nowhere = Where();
    nowhere.port = 1;
    d.client.Connect(nowhere);
    ASSERT_TRUE(PumpUntil([&] { return d.Saw("disconnected:1"); }));
    nowhere.host = "no-such-host.invalid";
    d.client.Connect(nowhere);
    ASSERT_TRUE(PumpUntil([&] { return d.Saw("disconnected:2"); }, 15));
}

TEST_F(RoomServiceTest, UserLimitAndServerGoneAndTimeOut) {
    server_->Stop();
    roomsvc::RoomServerSettings s;
    s.max_users = 1;
    StartServer(s);
    Peer& a = Connect("a");
    Peer& b = *peers_.emplace_back(std::make_unique<Peer>());
    b.client.Connect(Where());
    ASSERT_TRUE(PumpUntil([&] { return b.Saw("disconnected:12"); }));

    // The server stops and says so.
    server_->Stop();
    ASSERT_TRUE(PumpUntil([&] { return a.Saw("disconnected:8"); }));

    // The server goes silent: the client times out by itself.
    StartServer();
    Peer& c = *peers_.emplace_back(std::make_unique<Peer>());
    c.client.set_disconnect_timeout_ms(400);
    c.client.Connect(Where());
    ASSERT_TRUE(PumpUntil([&] { return c.client.is_connected_and_ready(); }));
    server_->Stop(/*notify_clients=*/false);
    ASSERT_TRUE(PumpUntil([&] { return c.Saw("disconnected:6"); }, 10));
}

TEST_F(RoomServiceTest, DroppedPlayerIsHeldForRejoinUnderTheSameActor) {
    RoomOptions o;
    o.player_ttl_ms = 400;
    Peer& a = InRoom("a", "r", o);
    Peer& b = Joiner("b", "r");
    ASSERT_TRUE(PumpUntil([&] { return a.Saw("entered:2"); }));
    b.client.LeaveRoom(/*become_inactive=*/true);
    ASSERT_TRUE(PumpUntil([&] { return a.Saw("left:2:inactive"); }));
    EXPECT_EQ(a.client.players().size(), 1u);
    EXPECT_TRUE(a.client.player(2)->is_inactive);
    ASSERT_TRUE(PumpUntil([&] { return b.client.is_connected_and_ready(); }));
    ASSERT_TRUE(b.client.RejoinRoom());
    ASSERT_TRUE(PumpUntil([&] { return b.client.in_room() && a.Count("entered:2") == 2; }));
    EXPECT_EQ(b.client.local_player()->actor_number, 2);

    b.client.LeaveRoom(true);
    ASSERT_TRUE(PumpUntil([&] { return a.Count("left:2:inactive") == 2; }));
    // Time-to-live over: gone for good.
    ASSERT_TRUE(PumpUntil([&] { return a.Saw("left:2"); }, 3));
    EXPECT_EQ(a.client.player(2), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return b.client.is_connected_and_ready(); }));
    b.client.RejoinRoom();
    ASSERT_TRUE(PumpUntil([&] { return b.Saw("joinfailed:109"); }));
}

TEST_F(RoomServiceTest, MalformedAndOversizedPacketsAreDroppedAndOthersKeepBeingServed) {
    engine::LogCapture logs;
    Peer& a = InRoom("a", "r");
    Peer& b = Joiner("b", "r");
    std::vector<int> got;
    b.client.AddSceneView(2)->OnRpc("Ping", [&](const RpcCall& c) { got.push_back(c.args[0].as_int()); });
    a.client.AddSceneView(2);

    a.client.SendRaw({0xc1, 0x00, 0xff});                        // not MessagePack
    a.client.SendRaw({0x92, 12, 0xdd, 0xff, 0xff, 0xff, 0xff});  // claims four billion items
    a.client.SendRaw({0x92, 9, 0x81, 0xa1, 'k', 0xc0, 0x00});    // trailing byte
    a.client.SendRaw({0x92, 9, 0x2a});                           // a number for a table
    a.client.SendRaw({0x92, 15, 0x07}, kStreamChannel);          // stream without values
    std::vector<std::uint8_t> big(40 * 1024, 0x00);              // above the size bound
    big[0] = 0x91;
    a.client.SendRaw(big);
    // An actor number that is not his own.
    a.client.SetPlayerProperties(2, {{"pSB", 1}});
    // A remote call to a view that does not exist.
    a.client.Rpc(4242, "Ping", RpcTarget::Others, {1});
    ASSERT_TRUE(PumpUntil([&] { return server_->stats().packets_dropped >= 7; }));
    EXPECT_TRUE(logs.Contains("[RoomServer] Dropped"));
    EXPECT_TRUE(a.client.in_room());

    a.client.Rpc(2, "Ping", RpcTarget::Others, {7});
    ASSERT_TRUE(PumpUntil([&] { return got == std::vector<int>{7}; }));
    EXPECT_TRUE(b.disconnects.empty());
}

}  // namespace
}  // namespace roomtest

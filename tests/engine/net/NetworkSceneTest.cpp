// Networked scene objects: several room runtimes (one client each) in one process against an
// in-process room server on loopback, frames stepped by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkViewComponent.h"
#include "engine/net/RemoteCalls.h"
#include "engine/net/RoomRuntime.h"
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"
#include "services/room/RoomServer.h"

namespace {

using namespace engine;
using namespace engine::net;

// A car's state of every kind a stream carries, and a horn peers may sound.
class NetTestCar : public Component, public NetworkObserver {
    // The prefab files written in SetUp refer to this class by its name as text, so renaming it
    // means changing them too.
    ENGINE_COMPONENT(NetTestCar)
    ENGINE_RPCS(NetTestCar, Honk)
public:
    bool lights = false;
    std::int32_t gear = 0;
    float speed = 0;
    double odometer = 0;
    std::string driver;
    Vec3 position;
    Quat rotation;
    std::vector<std::pair<std::int32_t, int>> honks;  // times, sender
    // Counts outgoing serializations only; reading a stream leaves it alone. The rate test
    // measures its growth.
    int writes = 0;

    // The note is ignored, yet it stays part of the signature: a call that leaves it out does not
    // match and is dropped.
    void Honk(std::int32_t times, const std::string& /*note*/, const RpcInfo& info) {
        honks.emplace_back(times, info.sender_actor);
    }
    // The same code writes on the controlling side and reads on the others, so the order of these
    // calls is the stream's layout. A field added or moved here changes both directions together.
    void OnSerializeNetworkView(NetworkStream& s, const StreamInfo&) override {
        writes += s.isWriting() ? 1 : 0;
        s.Serialize(lights);
        s.Serialize(gear);
        s.Serialize(speed);
        s.Serialize(odometer);
        s.Serialize(driver);
        s.Serialize(position);
        s.Serialize(rotation);
    }
};

// Counts the room notices of its runtime while enabled.
class NetTestWatcher : public RoomCallbacksBehaviour {
    ENGINE_COMPONENT(NetTestWatcher)
public:
    std::vector<std::string> seen;
    void OnPlayerEnteredRoom(const PlayerRef& p) override { seen.push_back("entered:" + p->nick_name); }
    void OnPlayerPropertiesUpdate(const PlayerRef& p, const PropertyTable&) override {
        seen.push_back("props:" + p->nick_name);
    }
};

void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// extra is pasted straight after the second component, so it has to be empty or start with a
// comma. For "Car" it adds NetTestCar as the third component; for "Thing" nothing is added and the
// object has just a transform and a view.
std::string PrefabWith(const std::string& name, const std::string& extra) {
    return R"({"name": ")" + name + R"(", "id": 1, "components": [{"type": "Transform", "id": 2},
        {"type": "NetworkViewComponent", "id": 3})" + extra + "]}";
}

class NetworkSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerLoop::ResetAll();
        // The process id and test name give every test its own folder, also when several processes
        // run the suite at once.
        content_ = std::filesystem::temp_directory_path() /
                   ("netscene-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(content_);
        WriteFile(content_ / "Net/Car.prefab.json", PrefabWith("Car", R"(, {"type": "NetTestCar", "id": 4})"));
        WriteFile(content_ / "Net/Crown.prefab.json", PrefabWith("Crown", R"(, {"type": "NetTestCar", "id": 4})"));
        WriteFile(content_ / "Secret/Thing.prefab.json", PrefabWith("Thing", ""));
        Resources::SetContentRoot(content_);
        roomsvc::RoomServerSettings s;
        // Port 0 asks the system for a free port. Settings reads the real one back from the
        // running server, so it can be called only after Start.
        s.port = 0;
        server_ = std::make_unique<roomsvc::RoomServer>(s);
        ASSERT_TRUE(server_->Start());
    }
    void TearDown() override {
        // The world goes first, so the runtimes are not left talking to a stopped server or using
        // prefabs from a deleted folder.
        PlayerLoop::ResetAll();
        server_->Stop();
        Resources::SetContentRoot(CARGAME_CONTENT_DIR);
        std::filesystem::remove_all(content_);
    }

    // "Net/" with its slash allows everything below that folder. "Secret/Thing" is left out by
    // default, and tests that need it pass their own list.
    std::shared_ptr<RoomConnectionSettings> Settings(std::vector<std::string> allowed = {"Net/"}) const {
        auto s = std::make_shared<RoomConnectionSettings>();
        s->server_port = server_->port();
        s->app_version = "test";
        s->networked_prefabs = std::move(allowed);
        return s;
    }

    // Frames until `done` holds. The network runs on real threads, so the bound is a safety net
    // in real time; what a test checks never depends on how long anything took.
    bool StepUntil(const std::function<bool()>& done) {
        // A steady clock, so that a change of the system time cannot shorten or stretch the limit.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            // At least one frame runs before the condition is looked at, so callers may capture
            // pointers that a frame is about to fill. False means that ten seconds passed without
            // it holding.
            PlayerLoop::Frame(1.0f / 60.0f);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    RoomRuntime* Player(const std::string& nick, const std::string& room, bool create,
                        std::vector<std::string> allowed = {"Net/"}) {
        // Connects one client and returns once it is in the room. Settings and nickname are set
        // before Connect, and the room is entered only after the client reports ready. The first
        // player creates the room, becomes actor 1 and is its master. The checks use EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        RoomRuntime* rt = RoomRuntime::Create(nick);
        rt->set_settings(Settings(std::move(allowed)));
        rt->client().set_nick_name(nick);
        EXPECT_TRUE(rt->Connect());
        EXPECT_TRUE(StepUntil([&] { return rt->client().is_connected_and_ready(); })) << nick;
        if (create)
            rt->client().CreateRoom(room, {});
        else
            rt->client().JoinRoom(room);
        EXPECT_TRUE(StepUntil([&] { return rt->client().in_room(); })) << nick << " not in " << room;
        return rt;
    }

    static NetTestCar* CarOf(RoomRuntime* rt, int view_id) {
        // Null when this runtime has no such view yet, so tests wait on it before reading the car.
        NetworkViewComponent* v = rt->FindView(view_id);
        return v ? v->GetComponent<NetTestCar>() : nullptr;
    }

    std::filesystem::path content_;
    std::unique_ptr<roomsvc::RoomServer> server_;
};

TEST_F(NetworkSceneTest, CreationReachesOthersAndLateJoinersWithTheSameIdentity) {
    RoomRuntime* a = Player("Ann", "r", true);
    RoomRuntime* b = Player("Ben", "r", false);
    // A string, a bool and another string: the data has to arrive with its values, kinds and order
    // unchanged.
    const ValueList data{"{\"paint\":3}", false, "Ann"};
    GameObject* mine = a->Instantiate("Net/Car", {1, 2, 3}, Quaternion::identity(), 0, data);
    ASSERT_NE(mine, nullptr);
    auto* own = mine->GetComponent<NetworkViewComponent>();
    EXPECT_TRUE(own->IsMine());
    const int id = own->ViewId();
    // View ids are grouped by actor: actor 1's first object gets the first id of its block, so
    // clients can number their objects without clashing.
    EXPECT_EQ(id, 1 * kViewsPerActor + 1);

    RoomRuntime* c = nullptr;
    // Ben is already in the room and receives the creation live; Cid, who joins later, has to get
    // the same object from what the room kept.
    ASSERT_TRUE(StepUntil([&] { return b->FindView(id) != nullptr; }));
    // A buffered call reaches the late joiner's copy too, after its creation.
    ASSERT_TRUE(own->RPC("Honk", RpcTarget::AllBuffered, {2, "late"}));
    c = Player("Cid", "r", false);
    // Waits for the view and then for the call, as they may arrive in different frames; the view
    // is tested first because CarOf would return null without it.
    ASSERT_TRUE(StepUntil([&] { return c->FindView(id) && !CarOf(c, id)->honks.empty(); }));
    // Exactly one entry, 2 times from actor 1: the buffered call runs once on the late copy and
    // still carries its original sender.
    EXPECT_EQ(CarOf(c, id)->honks, (std::vector<std::pair<std::int32_t, int>>{{2, 1}}));
    for (RoomRuntime* rt : {b, c}) {
        NetworkViewComponent* v = rt->FindView(id);
        SCOPED_TRACE(rt->gameObject()->name());
        EXPECT_FALSE(v->IsMine());
        EXPECT_EQ(v->OwnerActorNr(), 1);
        ASSERT_NE(v->Owner(), nullptr);
        EXPECT_EQ(v->Owner()->nick_name, "Ann");
        EXPECT_EQ(v->ControllerActorNr(), 1);
        EXPECT_EQ(v->CreationData(), data);
        EXPECT_EQ(v->ResourcePath(), "Net/Car");
        EXPECT_EQ(v->transform()->position(), Vector3(1, 2, 3));
        EXPECT_NE(v->GetComponent<NetTestCar>(), nullptr);
    }
}

TEST_F(NetworkSceneTest, ObservedStreamMovesTheOtherCopy) {
    RoomRuntime* a = Player("Ann", "r", true);
    RoomRuntime* b = Player("Ben", "r", false);
    int id = a->Instantiate("Net/Car", {}, Quaternion::identity())->GetComponent<NetworkViewComponent>()->ViewId();
    ASSERT_TRUE(StepUntil([&] { return CarOf(b, id) != nullptr; }));
    NetTestCar* src = CarOf(a, id);
    src->lights = true;
    src->gear = 4;
    src->speed = 27.5f;
    // Has more digits than a float can hold, so a stream that narrowed doubles would fail the
    // exact comparison below.
    src->odometer = 12345.678901234;
    // The last letter takes two bytes in UTF-8, so a length counted in characters would cut the
    // string.
    src->driver = "Zoë";
    src->position = {10, 0.5f, -3};
    src->rotation = {0, 0.7071068f, 0, 0.7071068f};
    NetTestCar* copy = CarOf(b, id);
    // The fields were set with no frame in between, so they travel in one stream. Once gear has
    // arrived the others have too.
    ASSERT_TRUE(StepUntil([&] { return copy->gear == 4; }));
    EXPECT_TRUE(copy->lights);
    EXPECT_EQ(copy->speed, 27.5f);
    EXPECT_EQ(copy->odometer, 12345.678901234);
    EXPECT_EQ(copy->driver, "Zoë");
    EXPECT_EQ(copy->position, src->position);
    EXPECT_EQ(copy->rotation, src->rotation);
    // B's own edits of a copy it does not control go nowhere: A's value stays.
    copy->gear = 9;
    src->gear = 5;
    ASSERT_TRUE(StepUntil([&] { return copy->gear == 5; }));
    EXPECT_EQ(src->gear, 5);
}

TEST_F(NetworkSceneTest, ObservedComponentsWriteAtTheSerializationRateOfTheFrameClock) {
    RoomRuntime* a = Player("Ann", "r", true);
    NetTestCar* car = a->Instantiate("Net/Car", {}, Quaternion::identity())->GetComponent<NetTestCar>();
    // The send rate is a separate setting: it is 10 here, and the loop below changes only the
    // serialization rate.
    EXPECT_EQ(car->GetComponent<NetworkViewComponent>()->SendRate(), 10);
    for (int rate : {1, 10, 30, 60}) {
        a->client().set_serialization_rate(rate);
        PlayerLoop::Step(60);  // settle on the new schedule
        int before = car->writes;
        PlayerLoop::Step(120);  // two seconds of frames
        // Two seconds at rate 30 should give 60 writes. At 60 there is one write for every frame,
        // 120 in all. One more or less is allowed because the window may begin anywhere between
        // two writes.
        EXPECT_NEAR(car->writes - before, 2 * rate, 1) << rate;
        EXPECT_EQ(car->GetComponent<NetworkViewComponent>()->SerializationRate(), rate);
    }
}

TEST_F(NetworkSceneTest, RemoteCallsRunByNameWithTheSenderAndWrongArgumentsAreDropped) {
    RoomRuntime* a = Player("Ann", "r", true);
    RoomRuntime* b = Player("Ben", "r", false);
    int id = a->Instantiate("Net/Car", {}, Quaternion::identity())->GetComponent<NetworkViewComponent>()->ViewId();
    ASSERT_TRUE(StepUntil([&] { return b->FindView(id) != nullptr; }));
    NetworkViewComponent* from_b = b->FindView(id);
    const int ben = b->client().local_player()->actor_number;
    // Calls may be made on a view the caller does not control. Others leaves out Ben himself, so
    // the call runs on Ann's copy.
    ASSERT_TRUE(from_b->RPC("Honk", RpcTarget::Others, {3, "hi"}));
    // Wrong kinds or count: each is dropped on arrival, never converted.
    const ValueList bad[] = {
        {"3", "hi"},                    // text for an int
        {3.0f, "hi"},                   // float for an int
        {std::uint8_t{3}, "hi"},        // byte for an int
        {3},                            // too few
        {3, "hi", 1},                   // too many
        {},                             // none
    };
    // The sender reports success for these too; the arguments are matched against the method where
    // the call arrives.
    for (const auto& args : bad) ASSERT_TRUE(from_b->RPC("Honk", RpcTarget::Others, args));
    ASSERT_TRUE(from_b->RPC("NoSuchMethod", RpcTarget::Others, {1}));
    // Sent last as a marker. Calls from one client arrive in order, so once it has run the bad
    // ones before it have been dealt with.
    ASSERT_TRUE(from_b->RPC("Honk", RpcTarget::Others, {7, "marker"}));
    NetTestCar* car = CarOf(a, id);
    ASSERT_TRUE(StepUntil([&] { return car->honks.size() >= 2; }));
    // Exactly two entries, both from Ben: none of the bad calls ran, not even with a converted or
    // default value.
    EXPECT_EQ(car->honks, (std::vector<std::pair<std::int32_t, int>>{{3, ben}, {7, ben}}));
}

TEST_F(NetworkSceneTest, RoomObjectPassesToTheNewMasterAndTheLeaversObjectsGo) {
    RoomRuntime* a = Player("Ann", "r", true);
    RoomRuntime* b = Player("Ben", "r", false);
    RoomRuntime* c = Player("Cid", "r", false);
    // A room object belongs to the room, shown as owner 0, and is controlled by whoever is master.
    // The car below belongs to Ann herself, so the two should part ways when she leaves.
    int crown = a->InstantiateRoomObject("Net/Crown", {}, Quaternion::identity())
                    ->GetComponent<NetworkViewComponent>()
                    ->ViewId();
    int car = a->Instantiate("Net/Car", {}, Quaternion::identity())->GetComponent<NetworkViewComponent>()->ViewId();
    ASSERT_TRUE(StepUntil([&] { return b->FindView(car) && c->FindView(car) && b->FindView(crown) && c->FindView(crown); }));
    EXPECT_TRUE(a->FindView(crown)->IsRoomObject());
    EXPECT_TRUE(a->FindView(crown)->IsMine());
    EXPECT_FALSE(b->FindView(crown)->IsMine());
    EXPECT_EQ(b->FindView(crown)->OwnerActorNr(), 0);
    EXPECT_EQ(b->FindView(crown)->ControllerActorNr(), 1);

    a->client().LeaveRoom();
    // Waits for both remaining clients to drop the car and for Ben to become master, because these
    // notices need not be handled in the same frame.
    ASSERT_TRUE(StepUntil([&] { return !b->FindView(car) && !c->FindView(car) && b->client().is_master_client(); }));
    // Only A's own object went; the room's crown stays, now written by B.
    ASSERT_NE(b->FindView(crown), nullptr);
    ASSERT_NE(c->FindView(crown), nullptr);
    EXPECT_TRUE(b->FindView(crown)->IsMine());
    EXPECT_FALSE(c->FindView(crown)->IsMine());
    EXPECT_EQ(c->FindView(crown)->ControllerActorNr(), b->client().local_player()->actor_number);
    // Goes beyond the flags: a value written by the new master has to reach Cid through the
    // stream.
    CarOf(b, crown)->gear = 2;
    ASSERT_TRUE(StepUntil([&] { return CarOf(c, crown)->gear == 2; }));
    // A, back in the lobby, has no networked objects left either.
    EXPECT_TRUE(a->objects().empty());
}

TEST_F(NetworkSceneTest, DestroyByOwnerOrMasterReachesEveryone) {
    RoomRuntime* a = Player("Ann", "r", true);
    RoomRuntime* b = Player("Ben", "r", false);
    int bens = b->Instantiate("Net/Car", {}, Quaternion::identity())->GetComponent<NetworkViewComponent>()->ViewId();
    int anns = a->Instantiate("Net/Car", {}, Quaternion::identity())->GetComponent<NetworkViewComponent>()->ViewId();
    // Both clients need both objects before any destroy, or the views looked up below would be
    // null.
    ASSERT_TRUE(StepUntil([&] { return a->FindView(bens) && b->FindView(anns); }));
    // B may not destroy A's object (neither owner nor master): refused before anything is sent.
    EXPECT_FALSE(b->Destroy(b->FindView(anns)->gameObject()));
    // The master destroys B's object; B destroys nothing else.
    EXPECT_TRUE(a->Destroy(a->FindView(bens)->gameObject()));
    // Destroy returns on Ann's side at once, but Ben's copy goes only when the message arrives,
    // hence the wait.
    ASSERT_TRUE(StepUntil([&] { return !b->FindView(bens); }));
    EXPECT_NE(b->FindView(anns), nullptr);
    EXPECT_TRUE(a->Destroy(a->FindView(anns)->gameObject()));
    ASSERT_TRUE(StepUntil([&] { return !b->FindView(anns); }));
}

TEST_F(NetworkSceneTest, CreationOutsideTheAllowListIsRefusedOnTheReceiver) {
    // A's own list allows the path (a modified or hostile client); B's does not.
    RoomRuntime* a = Player("Ann", "r", true, {"Net/", "Secret/Thing"});
    RoomRuntime* b = Player("Ben", "r", false);
    // Allowed here by the exact path in Ann's list, so her copy is made and the creation is sent.
    GameObject* secret = a->Instantiate("Secret/Thing", {}, Quaternion::identity());
    ASSERT_NE(secret, nullptr);
    int refused = secret->GetComponent<NetworkViewComponent>()->ViewId();
    // Created after the refused object, so its arrival shows that Ben has already handled the
    // refused creation. Waiting for something not to appear would prove less.
    int marker = a->Instantiate("Net/Car", {}, Quaternion::identity())->GetComponent<NetworkViewComponent>()->ViewId();
    ASSERT_TRUE(StepUntil([&] { return b->FindView(marker) != nullptr; }));
    EXPECT_EQ(b->FindView(refused), nullptr);
    // Refused in both places: the runtime has no component for it and the client underneath keeps
    // no record of the view.
    EXPECT_EQ(b->client().FindView(refused), nullptr);
    EXPECT_EQ(b->objects().size(), 1u);
    // The runtimes share one world in this process, so Find would also turn up a copy made by Ben.
    EXPECT_EQ(GameObject::Find("Thing(Clone)"), secret);  // only A's own copy exists

    // The sender's own list is checked too, before anything is sent.
    EXPECT_EQ(b->Instantiate("Secret/Thing", {}, Quaternion::identity()), nullptr);
    // Ends in an allowed path, but the leading ".." is refused.
    EXPECT_EQ(b->Instantiate("../Net/Car", {}, Quaternion::identity()), nullptr);
}

TEST_F(NetworkSceneTest, SceneViewsShareTheirFixedIdAndTheMasterWritesThem) {
    RoomRuntime* a = Player("Ann", "r", true);
    RoomRuntime* b = Player("Ben", "r", false);
    // The same scene object on both clients, with the id the scene gives it.
    auto place = [](RoomRuntime* rt) {
        GameObject* go = GameObject::Create("Switcher");
        auto* view = go->AddComponent<NetworkViewComponent>();
        // Set before AddSceneView, which registers the view under this id. A scene object is not
        // sent as a creation; the clients match it up by the shared number.
        view->scene_view_id = 7;
        auto* car = go->AddComponent<NetTestCar>();
        EXPECT_TRUE(rt->AddSceneView(view));
        return car;
    };
    NetTestCar* at_a = place(a);
    NetTestCar* at_b = place(b);
    auto* view_b = at_b->GetComponent<NetworkViewComponent>();
    EXPECT_EQ(view_b->ViewId(), 7);
    EXPECT_TRUE(view_b->IsSceneView());
    // A scene view is controlled by the master, here Ann, who created the room.
    EXPECT_TRUE(at_a->GetComponent<NetworkViewComponent>()->IsMine());
    EXPECT_FALSE(view_b->IsMine());
    at_a->driver = "master";
    ASSERT_TRUE(StepUntil([&] { return at_b->driver == "master"; }));
    // AllViaServer also brings the sender's own call back through the server, so one honk is
    // expected on each copy and none is run twice.
    ASSERT_TRUE(view_b->RPC("Honk", RpcTarget::AllViaServer, {1, ""}));
    ASSERT_TRUE(StepUntil([&] { return at_a->honks.size() == 1 && at_b->honks.size() == 1; }));

    // Ids outside 1..499 are no scene views.
    GameObject* bad = GameObject::Create("Bad");
    auto* bad_view = bad->AddComponent<NetworkViewComponent>();
    // The values just outside the range, 0 and 500, are refused. 499 is accepted below on the same
    // component, so an earlier refusal does not spoil it.
    for (int id : {0, 500}) {
        bad_view->scene_view_id = id;
        EXPECT_FALSE(a->AddSceneView(bad_view)) << id;
    }
    bad_view->scene_view_id = 499;
    EXPECT_TRUE(a->AddSceneView(bad_view));
}

TEST_F(NetworkSceneTest, CallbackComponentsHearTheRoomOnlyWhileEnabled) {
    RoomRuntime* a = Player("Ann", "r", true);
    auto* watcher = GameObject::Create("Watcher")->AddComponent<NetTestWatcher>();
    // With several runtimes in one process the watcher has to be told which client to listen to.
    watcher->set_runtime(a);
    Player("Ben", "r", false);
    ASSERT_TRUE(StepUntil([&] { return !watcher->seen.empty(); }));
    EXPECT_EQ(watcher->seen, std::vector<std::string>{"entered:Ben"});

    watcher->set_enabled(false);
    RoomRuntime* c = Player("Cid", "r", false);
    const int cid = c->client().local_player()->actor_number;
    // Waits until Ann's client knows Cid before the watcher is enabled again. Otherwise the notice
    // could come late and be heard after all.
    ASSERT_TRUE(StepUntil([&] { return a->client().player(cid) != nullptr; }));  // arrived while disabled
    watcher->set_enabled(true);
    a->client().SetLocalPlayerProperties({{"k", 1}});
    ASSERT_TRUE(StepUntil([&] { return watcher->seen.size() == 2; }));
    // Nothing about Cid: notices missed while disabled are not replayed on enabling.
    EXPECT_EQ(watcher->seen, (std::vector<std::string>{"entered:Ben", "props:Ann"}));
    // Gone with its object: the client no longer calls it.
    Object::DestroyImmediate(watcher->gameObject());
    // The watcher pointer is dead by now. This makes a notice that would reach it if the client
    // still held it, and the frames have to pass without touching it.
    a->client().SetLocalPlayerProperties({{"k", 2}});
    PlayerLoop::Step(3);
}

TEST(RoomConnectionSettingsTest, AllowListMatchesExactPathsAndFolders) {
    RoomConnectionSettings s;
    // An entry without a slash matches that exact path. One ending in a slash matches what lies
    // below it: "Player-Cars/a/b" passes, while "Player-Cars/" with nothing after it and a path
    // holding ".." do not.
    s.networked_prefabs = {"Crown", "Player-Cars/"};
    struct Case {
        const char* path;
        bool allowed;
    } cases[] = {
        {"Crown", true},           {"Crown2", false},           {"Crowns/x", false},
        {"Player-Cars/7", true},   {"Player-Cars/a/b", true},   {"Player-Cars/", false},
        {"Player-Cars", false},    {"Player-Cars/../x", false}, {"/Crown", false},
        {"player-cars/7", false},  {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(s.AllowsPrefab(c.path), c.allowed) << c.path;
}

TEST(RoomConnectionSettingsTest, ProblemsNameTheBadSetting) {
    // Each row changes one setting of a fresh default and names the message it should give. The
    // first changes nothing, which shows that the defaults are usable; ports and rates are tried
    // at the edges of their ranges.
    struct Case {
        std::function<void(RoomConnectionSettings&)> change;
        const char* problem;
    } cases[] = {
        {[](auto&) {}, ""},
        {[](auto& s) { s.server_port = 0; }, "server port outside 1..65535"},
        {[](auto& s) { s.server_port = 65535; }, ""},
        {[](auto& s) { s.server_port = 65536; }, "server port outside 1..65535"},
        {[](auto& s) { s.send_rate = 0; }, "send rate outside 1..100"},
        {[](auto& s) { s.send_rate = 100; }, ""},
        {[](auto& s) { s.serialization_rate = 101; }, "serialization rate outside 1..100"},
        {[](auto& s) { s.server_address.clear(); }, "no server address"},
        {[](auto& s) { s.app_version.clear(); }, "no app version"},
    };
    for (const auto& c : cases) {
        RoomConnectionSettings s;
        c.change(s);
        EXPECT_EQ(s.Problem(), c.problem);
    }
    // The shipped asset loads and is usable.
    PlayerLoop::ResetAll();
    // This test has no fixture, so it points at the real content folder itself before loading.
    Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    auto shipped = Resources::Load<RoomConnectionSettings>(RoomConnectionSettings::kResourcePath);
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->Problem(), "");
    EXPECT_TRUE(shipped->embedded);
    EXPECT_TRUE(shipped->AllowsPrefab("Player-Cars/3"));
}

TEST(NetworkStreamTest, WholeNumberFloatsKeepTheirKindOnTheWire) {
    // The list mixes 3 as a float, an int and a byte, and zero as a float and a double. Written as
    // bare numbers these would look alike, and the receiver drops a value of the wrong kind.
    const ValueList values{3.0f, 0.0f, -2.0f, 1e10f, 0.0, -7.0, 2.5f, 3, std::uint8_t{3}};
    WireWriter w(RoomOp::Stream, 2);
    w.Int(1001).Values(values);
    std::string error;
    auto r = WireReader::Decode(reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), WireLimits(), &error);
    ASSERT_NE(r, nullptr) << error;
    // Reads follow the order of writing: first the view id, limited to positive values, then the
    // list, here with room for up to 64 entries.
    r->Int(1, INT32_MAX);
    EXPECT_EQ(r->Values(64), values);
}

TEST(NetworkStreamTest, ReadsTakeOnlyTheKindWrittenAndStopAtTheFirstMismatch) {
    ValueList values{true, 3, "x"};
    // A stream made from existing values reads them, so Serialize fills the variables here instead
    // of sending them.
    NetworkStream in(values, 0);
    bool b = false;
    float f = -1;
    std::int32_t i = -1;
    in.Serialize(b);
    in.Serialize(f);  // an int where a float is expected: unchanged, stream bad
    in.Serialize(i);  // nothing more is read from a bad stream
    EXPECT_TRUE(b);
    EXPECT_EQ(f, -1);
    // The second value is the int 3, so a stream that carried on after the mismatch would have put
    // 3 here.
    EXPECT_EQ(i, -1);
    EXPECT_FALSE(in.ok());

    ValueList empty;
    NetworkStream short_stream(empty, 0);
    std::string t = "kept";
    // Reading past the end is treated like a mismatch: the variable keeps its value and ok turns
    // false.
    short_stream.Serialize(t);
    EXPECT_EQ(t, "kept");
    EXPECT_FALSE(short_stream.ok());
}

}  // namespace

// Connecting, the lobby's room list, creating and joining rooms, and the disconnection causes.
#include <algorithm>

#include "PhotonTestSupport.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/Text.h"
#include "engine/text/Utf8.h"
#include "engine/ui/UiSystem.h"
#include "game/Common/UI/PopUps.h"
#include "game/Common/Util/Localization/Translation.h"
#include "game/Firebase/AnalyticsMan.h"
#include "game/Game-Files/Scripts/GameUtil.h"

namespace {

using namespace phototest;
using engine::net::DisconnectCause;
using engine::net::NetValue;
using engine::net::RoomInfo;

// Adds nothing to the base fixture but gives these tests a suite name of their own; each test
// still gets a fresh room server and a reset player loop from PhotonTest.
class RoomLayerTest : public PhotonTest {};

// The handlers are added before Connect because Connect pumps frames until the client is in the
// lobby, so both events have already fired by the time it returns.
TEST_F(RoomLayerTest, ConnectingJoinsTheLobbyAndASecondConnectChangesNothing) {
    int connected = 0, joined = 0;
    PhotonManager::Connected += [&] { ++connected; };
    PhotonManager::JoinedLobby += [&] { ++joined; };
    Player a = Connect("Ann");
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(joined, 1);
    EXPECT_EQ(a.client().game_version(), "XQB");
    EXPECT_EQ(a.client().disconnect_timeout_ms(), PhotonManager::kDisconnectTimeoutMs);
    EXPECT_EQ(a.client().keep_alive_in_background_ms(), PhotonManager::kBackgroundKeepAliveMs);

    XQ::Common::DebugLogger::ForceEnabled = true;
    engine::LogCapture logs;
    // A marker value in place of the one the first connect applied. If the second connect ran its
    // set-up again, the timeout would go back to the constant and the check below would fail.
    a.client().set_disconnect_timeout_ms(1234);
    a.pm->ConnectHere("other");
    EXPECT_TRUE(logs.Contains("Connect(), Already connected."));
    EXPECT_EQ(a.client().disconnect_timeout_ms(), 1234);
    EXPECT_EQ(a.client().game_version(), "XQB");
}

TEST_F(RoomLayerTest, WithoutAutoJoinConnectedComesAtTheMasterServerAndTheLobbyIsNeverJoined) {
    int connected = 0, joined = 0;
    PhotonManager::Connected += [&] { ++connected; };
    PhotonManager::JoinedLobby += [&] { ++joined; };
    // With auto-join off, Connect waits only for the client to be connected and ready. The event
    // may come a little later, hence the extra wait for it on the next line.
    Player a = Connect("Ann", false);
    EXPECT_TRUE(Pump([&] { return connected == 1; }));
    // Something that should not happen cannot be waited for with Pump, so a few frames of no time
    // give an unwanted lobby join the chance to show itself.
    for (int i = 0; i < 20; ++i) engine::PlayerLoop::Frame(0.0f);
    EXPECT_EQ(joined, 0);
    EXPECT_FALSE(a.client().in_lobby());
}

TEST_F(RoomLayerTest, RoomsAreListedWithTheirLobbyPropertiesAndJoinedByNameAndAtRandom) {
    std::vector<RoomInfo> seen;  // every listing the lobby client received
    int created = 0, joined = 0, randomFailed = 0, wrongPin = 0, joinFailed = 0;
    // Removed and updated rooms are gathered along with the added ones, so the PIN check at the
    // end covers all three kinds of listing.
    RoomManagement::RoomListUpdated += [&](const auto& added, const auto& removed, const auto& updated) {
        for (const auto* list : {&added, &removed, &updated}) seen.insert(seen.end(), list->begin(), list->end());
    };
    // These events belong to the class, not to one player, so the counters add up over all the
    // clients in the process. The waits below rely on one request at a time being able to move a
    // given failure counter.
    RoomManagement::RoomCreated += [&] { ++created; };
    RoomManagement::JoinedRoom += [&] { ++joined; };
    RoomManagement::JoinRandomFailed += [&] { ++randomFailed; };
    RoomManagement::WrongPin += [&] { ++wrongPin; };
    RoomManagement::FailedToJoinRoom += [&] { ++joinFailed; };

    Player lobby = Connect("Lou");
    Player r = Connect("Rex");
    // Rex asks while no room exists, so the only possible outcome is a failure. He stays usable
    // afterwards and later makes the random join that succeeds.
    ASSERT_TRUE(r.rm->JoinRandom());
    ASSERT_TRUE(Pump([&] { return randomFailed == 1; }));  // no room yet

    Player a = Connect("Ann"), p = Connect("Pia"), b = Connect("Ben"), m = Connect("Mod");
    // The number becomes the room's name on the server, "1001", which is what joins and the cache
    // use; "Ann's room" travels only as a listed property.
    ASSERT_TRUE(a.rm->Create(RoomProperty("Ann's room", "Ann", 1001, 1, 5, "Map-Desert", false, "")));
    ASSERT_TRUE(p.rm->Create(RoomProperty("Locked", "Pia", 1002, 1, 5, "Map-City", true, "4321")));
    // Just past what a byte holds: held at the largest maximum rather than wrapped to 0.
    ASSERT_TRUE(b.rm->Create(RoomProperty("Big", "Ben", 1003, 1, 256, "Map-City", false, "")));
    // A private room without a PIN is turned down by the call itself. Room 1004 therefore does not
    // appear in the counts below: three cached rooms and four created ones.
    EXPECT_FALSE(b.rm->Create(RoomProperty("No PIN", "Ben", 1004, 1, 5, "Map-City", true, "")));
    engine::net::RoomOptions mode;  // a mode room carries no "ruid"
    mode.max_players = 5;
    mode.custom_properties = {{"L", NetValue("Map-City")}, {"M", NetValue(std::int32_t{1})}};
    mode.lobby_properties = {"L", "M"};
    ASSERT_TRUE(m.client().CreateRoom("Mod-Room-1", mode));
    // Being in a room and being listed reach different clients separately, so the wait covers
    // both. The three cached rooms are 1001, 1002 and 1003; the mode room is left out for want of
    // "ruid".
    ASSERT_TRUE(Pump([&] { return InRoom(a) && InRoom(p) && InRoom(b) && InRoom(m) && lobby.rm->cachedRoomList.size() == 3; }));
    EXPECT_EQ(created, 4);  // the mode room's client has a room manager too
    EXPECT_FALSE(lobby.rm->cachedRoomList.count("Mod-Room-1"));

    // This refers to an entry inside the cache, so it is used up before the next Pump, which may
    // process a list update and change that entry.
    const RoomInfo& open = lobby.rm->cachedRoomList.at("1001");
    std::vector<std::string> keys;
    for (const auto& [k, v] : open.custom_properties) keys.push_back(k);
    // Sorting makes the comparison independent of map order; capitals sort before small letters,
    // so "ruid" comes last. The exact match means that a newly listed property fails here until it
    // is added on purpose.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"CN", "Gv", "L", "N", "P", "ruid"}));
    auto record = RoomProperty::FromListedRoom(open);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ToString(), "Name: Ann's room, Creator: Ann, Players Count: 1, LocationIndex: Map-Desert, Private: False");
    EXPECT_EQ(record->RoomUniqueId, 1001);
    EXPECT_EQ(record->PlayersMaxCount, 5);
    EXPECT_EQ(lobby.rm->cachedRoomList.at("1003").max_players, 255);
    auto locked = RoomProperty::FromListedRoom(lobby.rm->cachedRoomList.at("1002"));
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->IsPrivate);
    // The listing says that the room is locked but does not carry the PIN, so a record built from
    // it has an empty one.
    EXPECT_TRUE(locked->Pin.empty());

    // A PIN-locked room: a wrong PIN is refused as such, the right one admits.
    ASSERT_TRUE(lobby.rm->Join("1002", "1234"));
    ASSERT_TRUE(Pump([&] { return wrongPin == 1; }));
    // A wrong PIN has an event of its own and must not also raise the general join failure; the
    // counter is still 0 here and first moves for the missing room 9999.
    EXPECT_EQ(joinFailed, 0);
    EXPECT_FALSE(InRoom(lobby));
    ASSERT_TRUE(lobby.rm->Join("1002", "4321"));
    ASSERT_TRUE(Pump([&] { return InRoom(lobby); }));
    EXPECT_EQ(lobby.client().current_room()->name, "1002");
    ASSERT_TRUE(r.rm->Join("9999"));
    ASSERT_TRUE(Pump([&] { return joinFailed == 1; }));

    // At random: only the public room of five; never the locked one, the big one or the mode room.
    ASSERT_TRUE(r.rm->JoinRandom());
    ASSERT_TRUE(Pump([&] { return InRoom(r); }));
    EXPECT_EQ(r.client().current_room()->name, "1001");

    // The PIN is in no listing any lobby client received.
    ASSERT_FALSE(seen.empty());
    for (const RoomInfo& room : seen) {
        EXPECT_FALSE(room.custom_properties.count("PN")) << room.name;
        // Looks for the PIN's digits in the text values too, in case they were listed under
        // another key than "PN".
        for (const auto& [k, v] : room.custom_properties) {
            if (v.is(engine::net::NetKind::Text)) {
                EXPECT_EQ(v.as_text().find("4321"), std::string::npos) << room.name;
            }
        }
    }
}

TEST_F(RoomLayerTest, RepeatedWrongPinsStayPinRefusalsWhileTheServerHoldsBack) {
    int wrongPin = 0, joinFailed = 0;
    RoomManagement::WrongPin += [&] { ++wrongPin; };
    RoomManagement::FailedToJoinRoom += [&] { ++joinFailed; };
    Player p = Connect("Pia"), g = Connect("Guy");
    ASSERT_TRUE(p.rm->Create(RoomProperty("Locked", "Pia", 2002, 1, 5, "Map", true, "4321")));
    ASSERT_TRUE(Pump([&] { return InRoom(p); }));
    // Past the server's few tries per connection it refuses for backing off: still the PIN panel.
    XQ::Common::DebugLogger::ForceEnabled = true;
    engine::LogCapture logs;
    for (int tries = 1; tries <= 5; ++tries) {
        // The PINs tried are "0001" to "0005", so none matches "4321". Each refusal is awaited
        // before the next try, which ties one event to one attempt.
        ASSERT_TRUE(g.rm->Join("2002", "000" + std::to_string(tries)));
        ASSERT_TRUE(Pump([&] { return wrongPin == tries; })) << tries;
    }
    EXPECT_EQ(joinFailed, 0);
    EXPECT_FALSE(InRoom(g));
    // Proves that the server really reached its back-off answer. Without this check, five ordinary
    // wrong-PIN refusals would pass the test just as well.
    EXPECT_TRUE(logs.Contains("returnCode = " + std::to_string(static_cast<int>(engine::net::RoomError::TooManyTries))));
}

// Feeds hand-made lists straight into OnRoomListUpdate and reads the events and the cache right
// after the call, so no server traffic or pumping is involved in the cases.
TEST_F(RoomLayerTest, TheRoomListCacheFollowsNewRemovedAndUpdatedRooms) {
    Player lobby = Connect("Lou");
    RoomManagement& rm = *lobby.rm;
    std::vector<std::string> events;
    RoomManagement::RoomListUpdated += [&](const auto& added, const auto& removed, const auto& updated) {
        for (const auto& r : added) events.push_back("new:" + r.name);
        for (const auto& r : removed) events.push_back("removed:" + r.name);
        for (const auto& r : updated) events.push_back("updated:" + r.name);
    };
    // Builds one list entry. Leaving out "ruid" makes it look like a mode room, which the cache
    // must ignore; the id stays 7 even for room "8", since the cases tell rooms apart by name.
    auto listed = [](std::string name, bool withId, bool removed) {
        RoomInfo r;
        r.name = std::move(name);
        if (withId) r.custom_properties["ruid"] = NetValue(std::int32_t{7});
        r.removed_from_list = removed;
        return r;
    };
    const int before = static_cast<int>(rm.cachedRoomList.size());
    // The cases run in order on one cache and build on each other: the first adds "7", the second
    // finds it there and reports an update, the third removes it and brings the count back to the
    // start. Reordering them changes the expected events.
    struct Case {
        std::vector<RoomInfo> rooms;
        std::vector<std::string> expected;
        int count;
    } cases[] = {
        {{listed("7", true, false), listed("Mod", false, false)}, {"new:7"}, before + 1},
        {{listed("7", true, false)}, {"updated:7"}, before + 1},
        {{listed("7", true, true), listed("Mod", false, true)}, {"removed:7"}, before},
        {{listed("8", true, true)}, {"removed:8"}, before},  // never cached, still reported
        {{[] {
             RoomInfo bad;
             bad.name = "9";
             bad.custom_properties["ruid"] = NetValue("9");  // not an integer: dropped
             return bad;
         }()},
         {},
         before},
    };
    for (const Case& c : cases) {
        events.clear();
        // Rooms without an id must raise no event either, so "Mod" is missing from the expected
        // events both when it is listed and when it is removed.
        rm.OnRoomListUpdate(c.rooms);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(static_cast<int>(rm.cachedRoomList.size()), c.count);
        EXPECT_FALSE(rm.cachedRoomList.count("Mod"));
    }
}

TEST_F(RoomLayerTest, PlayersTextsAreBoundedBeforeTheyAreShown) {
    const std::string arabic = "غرفة";  // four letters, two bytes each
    struct Case {
        std::string text;
        // Expected length in characters, not bytes. Nine copies of the Arabic word make 36 letters
        // in 72 bytes, so a limit applied to bytes would leave too few letters.
        std::size_t chars;
    } cases[] = {
        {std::string(kMaxPlayerTextChars, 'a'), kMaxPlayerTextChars},
        {std::string(kMaxPlayerTextChars + 1, 'a'), kMaxPlayerTextChars},
        {[&] { std::string s; for (int i = 0; i < 9; ++i) s += arabic; return s; }(), kMaxPlayerTextChars},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::Utf8::Length(BoundPlayerText(c.text)), c.chars) << c.text;
    EXPECT_EQ(PlayerTextForDisplay("Kelvo"), "Kelvo");
    EXPECT_NE(PlayerTextForDisplay(arabic), arabic);  // shaped for display

    // Only "P" changes between the two readings, from text to a boolean. The overlong name is thus
    // not what gets the room refused; it is cut to the limit once the room is accepted.
    RoomInfo room;
    room.name = "5";
    room.custom_properties = {{"ruid", NetValue(std::int32_t{5})}, {"N", NetValue(std::string(200, 'x'))},
                              {"P", NetValue("yes")}};
    std::string why;
    EXPECT_FALSE(RoomProperty::FromListedRoom(room, &why));
    // The reason must name the offending property, so that a dropped room can be traced to it.
    EXPECT_NE(why.find("\"P\""), std::string::npos);
    room.custom_properties["P"] = NetValue(false);
    auto r = RoomProperty::FromListedRoom(room, &why);
    ASSERT_TRUE(r);
    // The name is all one-byte letters, so its size in bytes equals its length in characters.
    EXPECT_EQ(r->Name.size(), kMaxPlayerTextChars);
}

// Watches the disconnection pop-up from outside: showing it is counted through its analytics
// event, and leaving for the main menu through a replaced hook, so no scene is loaded.
class DisconnectionTest : public PhotonTest {
protected:
    void SetUp() override {
        PhotonTest::SetUp();
        engine::GameObject* prefab = engine::Resources::LoadPrefab("UI/PopUps");
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // pop-up being there.
        ASSERT_NE(prefab, nullptr);
        engine::Instantiate(prefab);
        engine::UiSystem::UpdateLayout();
        XQ::AnalyticsMan::OnEventLogged.Add([this](const std::string& name) {
            if (name == PhotonInRoomManager::kDisconnectionEvent) ++popups;
        });
        PhotonInRoomManager::LoadMainMenuAfterDisconnection = [this] { ++menus; };
    }
    int popups = 0, menus = 0;
};

// No connection is made: both components are handed each cause directly, which reaches causes that
// a local server could hardly produce.
TEST_F(DisconnectionTest, EachCauseRaisesItsEventAndShowsThePopupOrStaysSilent) {
    RoomRuntime* rt = RoomRuntime::Create("one");
    auto* pm = AddBound<PhotonManager>(rt, "manager");
    auto* irm = AddBound<PhotonInRoomManager>(rt, "in-room");
    int lost = 0, disconnected = 0;
    PhotonManager::ConnectionLost += [&] { ++lost; };
    PhotonManager::Disconnected += [&] { ++disconnected; };
    // Lost stands for the ConnectionLost event and Gone for Disconnected. None is first and so has
    // the value 0, which is also what a cause gets if the count grows without a new table entry.
    enum Raised { None, Lost, Gone };
    // Indexed by the cause's number, so the order must follow the DisconnectCause enum; for
    // example, cause 1 is Lost and causes 2 and 3 raise nothing.
    const Raised table[engine::net::kDisconnectCauseCount] = {
        Gone, Lost, None, None, Lost, Lost, Lost, Lost, Lost, Lost, Lost, Lost, Lost, Lost, Lost, Gone, None, None, None};
    for (int cause = 0; cause < engine::net::kDisconnectCauseCount; ++cause) {
        const auto c = static_cast<DisconnectCause>(cause);
        // A new capture for each cause keeps a message logged for an earlier one from satisfying
        // the checks.
        engine::LogCapture logs;
        lost = disconnected = popups = 0;
        pm->OnDisconnected(c);
        irm->OnDisconnected(c);
        // The comparison yields 0 or 1, so this checks both that the right event came and that it
        // came only once.
        EXPECT_EQ(lost, table[cause] == Lost) << cause;
        EXPECT_EQ(disconnected, table[cause] == Gone) << cause;
        // The popup for every cause that raises an event, except the client's own disconnect.
        EXPECT_EQ(popups, table[cause] != None && c != DisconnectCause::ClientLogic) << cause;
        EXPECT_EQ(logs.Contains("Max CCU Reached !!"), c == DisconnectCause::MaxUsersReached) << cause;
        if (table[cause] == Lost) {
            EXPECT_TRUE(logs.Contains(std::string("OnDisconnected() : Cause: ") +
                                      engine::net::DisconnectCauseName(c) + "."))
                << cause;
        }
    }
    PopUps* popup = PopUps::Instance();
    EXPECT_EQ(popup->TitleTxt->text, XQ::Translation::GetFixed("error"));
    // In the stored language (Arabic unless chosen otherwise), shaped for display.
    EXPECT_EQ(popup->MessageTxt->text,
              XQ::LocalizedString("لقد انقطع الاتصال مع خادم اللعبة!", "Lost connection to game server!").GetValueFixed());
    EXPECT_EQ(popup->SingleSubmitBttn.Label->text, XQ::Translation::GetFixed("ok"));
    engine::PlayerLoop::StepSeconds(0.7f);
    popup->SingleSubmitBttn.Bttn->Press();
    // The pop-up was shown for many causes in the loop, yet one press goes to the menu once:
    // earlier showings must not leave their actions behind on the button.
    EXPECT_EQ(menus, 1);
}

TEST_F(DisconnectionTest, ThePopupsButtonLoadsTheMainMenuThroughTheSceneLoadingRoutine) {
    engine::Instantiate(engine::Resources::LoadPrefab("UI/LoadingScreen"));
    std::vector<std::string> loads;
    // Records the scene asked for and returns an empty operation instead of loading anything.
    GameUtil::SetSceneLoaderForTesting([&](const std::string& name, engine::LoadSceneMode) {
        loads.push_back(name);
        return std::shared_ptr<engine::AsyncOperation>();
    });
    // Removes the counter that SetUp installed, so that the button takes the component's own way
    // to the main menu.
    PhotonInRoomManager::LoadMainMenuAfterDisconnection = nullptr;
    RoomRuntime* rt = RoomRuntime::Create("one");
    auto* irm = AddBound<PhotonInRoomManager>(rt, "in-room");
    irm->OnDisconnected(DisconnectCause::ServerTimeout);
    engine::PlayerLoop::StepSeconds(0.7f);
    PopUps::Instance()->SingleSubmitBttn.Bttn->Press();
    // Gives the loading routine two frames to reach the loader before the list is read.
    engine::PlayerLoop::Step(2);
    EXPECT_EQ(loads, std::vector<std::string>{"MainMenu"});
    // The loader is shared beyond this test and its lambda refers to the local list, so it is
    // taken out before that list goes away.
    GameUtil::SetSceneLoaderForTesting(nullptr);
}

TEST_F(DisconnectionTest, AnIntentionalDisconnectIsSilentAndClearsTheFlag) {
    RoomRuntime* rt = RoomRuntime::Create("one");
    auto* irm = AddBound<PhotonInRoomManager>(rt, "in-room");
    // A server timeout would normally show the pop-up, as the end of the test proves, so its
    // silence here comes from the flag. Handling a disconnect clears the flag, so each pass sets
    // it anew.
    for (DisconnectCause c : {DisconnectCause::ServerTimeout, DisconnectCause::ClientLogic}) {
        PhotonInRoomManager::DisconnectedIntentionally = true;
        irm->OnDisconnected(c);
        EXPECT_FALSE(PhotonInRoomManager::DisconnectedIntentionally);
    }
    EXPECT_EQ(popups, 0);
    irm->OnDisconnected(DisconnectCause::ServerTimeout);  // the flag is spent: a real loss shows
    EXPECT_EQ(popups, 1);
}

// A flag left set would silence the next real loss of connection. Connect adds no
// PhotonInRoomManager, so the clearing must work without that component being present.
TEST_F(DisconnectionTest, JoiningARoomClearsAFlagLeftFromAnEarlierGame) {
    Player a = Connect("Ann");
    PhotonInRoomManager::DisconnectedIntentionally = true;
    ASSERT_TRUE(a.rm->Create(RoomProperty("R", "Ann", 77, 1, 5, "Map", false, "")));
    ASSERT_TRUE(Pump([&] { return InRoom(a); }));
    EXPECT_FALSE(PhotonInRoomManager::DisconnectedIntentionally);
}

}  // namespace

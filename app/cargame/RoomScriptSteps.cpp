/*
 * Adds five kinds of step to the script driver that move the game through connecting, the lobby, a
 * room and out again. A kind's start function sends its request or notes its goal, then returns an
 * outcome that the driver polls after every frame until a condition on the Photon client holds or
 * a wall-clock deadline passes. Creating and joining share one path: the lobby first, then the
 * request, then the wait for the room, then the objects a room needs. State that outlives one poll
 * sits in captured copies and shared pointers, because the start function has long returned by
 * then.
 */
#include "app/cargame/RoomScriptSteps.h"

#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "app/cargame/ScriptDriver.h"
#include "engine/core/GameObject.h"
#include "engine/net/NetworkViewComponent.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/SDK-Wrappers/Photon/PhotonInRoomManager.h"
#include "game/SDK-Wrappers/Photon/PhotonManager.h"
#include "game/SDK-Wrappers/Photon/PhotonMasterClientSwitcher.h"
#include "game/SDK-Wrappers/Photon/RoomManagement.h"
#include "game/SDK-Wrappers/Photon/RoomPlayersIndexing.h"

namespace {

using namespace XQ::Photon;
using Outcome = ScriptDriver::Outcome;
using Clock = std::chrono::steady_clock;

// Photon only brings together clients with the same game version, so the processes that are to
// meet must all connect with this one string.
constexpr const char* kGameVersion = "XQB";

// Turns the step's "timeout" into a fixed point on the steady clock, so frame length and changes
// of the system time do not matter. With "timeout": 5 it is five seconds from now; a missing or
// non-numeric value gives 20.
Clock::time_point Deadline(const engine::Json& step) {
    const double seconds = step.contains("timeout") && step["timeout"].is_number() ? step["timeout"].get<double>() : 20.0;
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Asks `done` after every frame until it holds (then runs `then`) or the deadline passes.
Outcome WaitUntil(std::function<bool()> done, std::function<Outcome(ScriptDriver::Session&)> then,
                  Clock::time_point deadline, std::string what) {
    auto next = std::make_shared<ScriptDriver::Outcome::Next>();
    *next = [=](ScriptDriver::Session& s) -> Outcome {
        // The condition is asked before the deadline, so a room that is ready in a late frame
        // still counts as success.
        if (done()) return then(s);
        if (Clock::now() > deadline) return Outcome::Fail("timed out waiting for " + what);
        // The peer is another process: give its packets a chance between frames.
        std::this_thread::yield();
        return Outcome::Wait(*next);
    };
    // The first question comes after the next frame, even if the condition holds already.
    return Outcome::Wait(*next);
}

// A missing or non-text "nick" falls back to the player record; an empty text is used as it is.
std::string Nick(const engine::Json& args) {
    if (args.contains("nick") && args["nick"].is_string()) return args["nick"].get<std::string>();
    return DataManager::Data().UserName;
}

// The room objects every player in a room has: the registry, the indexes and the heartbeat.
void MakeInRoomObjects() {
    PhotonInRoomManager::Instance();
    RoomPlayersIndexing::Instance();
    // One switcher is enough: a second room step in the same process finds the first one and
    // leaves it alone.
    if (engine::FindObjectOfType<PhotonMasterClientSwitcher>()) return;
    engine::GameObject* go = engine::GameObject::Create("[Master-Client-Switcher]");
    // The object is put together while inactive, so the view has its scene id and both components
    // are in place before it goes live.
    go->SetActive(false);
    go->AddComponent<engine::net::NetworkViewComponent>()->scene_view_id = PhotonMasterClientSwitcher::kSceneViewId;
    go->AddComponent<PhotonMasterClientSwitcher>();
    go->SetActive(true);
}

// Connects (once) and waits for the lobby, then runs `then`.
Outcome InLobby(const engine::Json& args, Clock::time_point deadline,
                std::function<Outcome(ScriptDriver::Session&)> then) {
    PhotonManager::Instance();
    RoomManagement::Instance();
    // The nick goes in before the connection is made, so the client does not enter the lobby under
    // another name.
    PhotonManager::Client().set_nick_name(Nick(args));
    PhotonManager::Connect(kGameVersion);
    return WaitUntil([] { return PhotonManager::Client().in_lobby(); }, std::move(then), deadline, "the lobby");
}

// Last part of both creating and joining. The room objects are made before the line is printed, so
// whoever reads "in room" can count on them, and current_room() is read only once in_room() has
// held.
Outcome InRoomThen(Clock::time_point deadline) {
    return WaitUntil([] { return PhotonManager::Client().in_room(); },
                     [](ScriptDriver::Session& s) {
                         MakeInRoomObjects();
                         s.out() << "[rooms] in room " << PhotonManager::Client().current_room()->name << " as "
                                 << PhotonManager::Client().nick_name() << std::endl;
                         return Outcome::Done();
                     },
                     deadline, "the room");
}

// Gives the first complaint, or an empty text when all is well. The key itself must be in the
// step; the driver sees to that, since it picks the kind by finding its key. Empty strings pass.
std::string NeedsObject(const engine::Json& step, const char* key, std::initializer_list<const char*> strings) {
    const engine::Json& a = step[key];
    if (!a.is_object()) return std::string(key) + " needs an object";
    for (const char* s : strings)
        if (!a.contains(s) || !a[s].is_string()) return std::string(key) + " needs the text \"" + s + "\"";
    return {};
}

}  // namespace

// Must run before a script is parsed, because the driver refuses steps whose kind it does not
// know. Running it twice only replaces the entries with equal ones.
void RoomScriptSteps::Register() {
    ScriptDriver::StepKind create;
    create.fields = {"timeout"};
    create.check = [](const engine::Json& step) {
        std::string why = NeedsObject(step, "room_create", {"name"});
        // A missing "id" reads as null and so fails the same test as one of the wrong type. The
        // order matters: value() throws on anything but an object, which NeedsObject has ruled out
        // once `why` is empty.
        if (why.empty() && !step["room_create"].value("id", engine::Json()).is_number_integer())
            why = "room_create needs the integer \"id\"";
        return why;
    };
    create.start = [](const engine::Json& step, ScriptDriver::Session&) {
        const engine::Json args = step["room_create"];
        // One deadline covers both the lobby and the room: if the lobby takes 15 of 20 seconds, 5
        // are left for the room.
        const auto deadline = Deadline(step);
        return InLobby(args, deadline, [args, deadline](ScriptDriver::Session&) {
            // "max" and "map" may be left out and then give 5 and "TestDrive".
            RoomProperty room(args["name"].get<std::string>(), Nick(args), args["id"].get<std::int32_t>(), 1,
                              args.value("max", 5), args.value("map", std::string("TestDrive")), false, "");
            // A refused request fails the step at once instead of letting it run into the timeout.
            if (!RoomManagement::CreateRoom(room)) return Outcome::Fail("the room could not be created");
            return InRoomThen(deadline);
        });
    };
    ScriptDriver::RegisterStep("room_create", std::move(create));

    ScriptDriver::StepKind join;
    join.fields = {"timeout"};
    join.check = [](const engine::Json& step) { return NeedsObject(step, "room_join", {"name"}); };
    join.start = [](const engine::Json& step, ScriptDriver::Session&) {
        const engine::Json args = step["room_join"];
        const auto deadline = Deadline(step);
        return InLobby(args, deadline, [args, deadline](ScriptDriver::Session&) {
            const std::string wanted = args["name"].get<std::string>();
            // Shared between the two lambdas: `listed` writes the key it found, and the
            // continuation reads it for the join.
            auto id = std::make_shared<std::string>();
            auto listed = [wanted, id] {
                for (const auto& [name, info] : RoomManagement::Instance()->cachedRoomList) {
                    // The list's key and the name in the script are different things: the match is
                    // on the Name read out of the entry, but the join needs the key. Entries that
                    // give no property are passed over, and of two rooms with the same name the
                    // first in the list wins.
                    auto room = RoomProperty::FromListedRoom(info);
                    if (room && room->Name == wanted) {
                        *id = name;
                        return true;
                    }
                }
                return false;
            };
            return WaitUntil(listed,
                             [id, deadline](ScriptDriver::Session& s) {
                                 s.out() << "[rooms] listed room " << *id << std::endl;
                                 if (!RoomManagement::JoinRoom(*id)) return Outcome::Fail("the join could not be sent");
                                 return InRoomThen(deadline);
                             },
                             deadline, "the room \"" + wanted + "\" in the lobby");
        });
    };
    ScriptDriver::RegisterStep("room_join", std::move(join));

    ScriptDriver::StepKind players;
    players.fields = {"timeout"};
    players.check = [](const engine::Json& step) {
        const engine::Json& a = step["room_players"];
        return a.is_object() && a.value("count", engine::Json()).is_number_integer()
                   ? std::string()
                   : std::string("room_players needs the integer \"count\"");
    };
    players.start = [](const engine::Json& step, ScriptDriver::Session&) {
        const std::size_t count = step["room_players"]["count"].get<std::size_t>();
        // The count must match exactly, in the client's list and in the registry's: with "count":
        // 2, a third player keeps the step waiting. A negative index means that the player has
        // none yet, so head count alone is not enough.
        auto ready = [count] {
            engine::net::RoomClient& client = PhotonManager::Client();
            if (!client.in_room()) return false;
            if (client.players().size() != count || PhotonInRoomManager::Instance()->PlayerList.size() != count)
                return false;
            for (const auto& p : client.players())
                if (RoomPlayersIndexingExtensions::GetPlayerIndex(client, p) < 0) return false;
            return true;
        };
        return WaitUntil(ready,
                         [](ScriptDriver::Session& s) {
                             engine::net::RoomClient& client = PhotonManager::Client();
                             s.out() << "[rooms] players in room " << client.current_room()->name << ":";
                             for (const auto& p : client.players())
                                 s.out() << " " << PlayerTextForDisplay(p->nick_name) << "#"
                                         << RoomPlayersIndexingExtensions::GetPlayerIndex(client, p)
                                         << (p->is_local ? "(me)" : "");
                             s.out() << std::endl;
                             return Outcome::Done();
                         },
                         Deadline(step), std::to_string(count) + " players with room indexes");
    };
    ScriptDriver::RegisterStep("room_players", std::move(players));

    // Players met: every player seen in the room with a room index, at any moment since the step
    // began. A peer may join, take his index and leave within one frame's notices (a busy
    // machine delivers them together), so the notices themselves are watched.
    ScriptDriver::StepKind met;
    met.fields = {"timeout"};
    met.check = [](const engine::Json& step) {
        const engine::Json& a = step["room_met"];
        return a.is_object() && a.value("count", engine::Json()).is_number_integer()
                   ? std::string()
                   : std::string("room_met needs the integer \"count\"");
    };
    met.start = [](const engine::Json& step, ScriptDriver::Session&) {
        const std::size_t count = step["room_met"]["count"].get<std::size_t>();
        // Keyed by actor number, so a player noted again replaces his own entry and is not counted
        // twice. Entries stay when the player leaves.
        auto seen = std::make_shared<std::map<int, std::string>>();
        auto note = [seen](const engine::net::PlayerRef& p) {
            engine::net::RoomClient& client = PhotonManager::Client();
            // An empty player reference counts as having no index and is skipped.
            const int index = p ? RoomPlayersIndexingExtensions::GetPlayerIndex(client, p) : -1;
            if (index >= 0)
                (*seen)[p->actor_number] =
                    PlayerTextForDisplay(p->nick_name) + "#" + std::to_string(index) + (p->is_local ? "(me)" : "");
        };
        engine::Ref<PhotonInRoomManager> registry(PhotonInRoomManager::Instance());
        // Both notices are needed: a player may enter with his index already set, or get it later
        // through a property change.
        const auto entered = registry->NewPlayerEntered.Add([note](const engine::net::PlayerRef& p) { note(p); });
        const auto changed = registry->PlayerPropertiesUpdate.Add(
            [note](const engine::net::PlayerRef& p, const engine::net::PropertyTable&) { note(p); });
        auto ready = [seen, note, count] {
            // Players who were in the room before the step began send no new notice, so the
            // current list is gone through as well.
            for (const auto& p : PhotonManager::Client().players()) note(p);
            return seen->size() >= count;
        };
        return WaitUntil(ready,
                         [seen, registry, entered, changed](ScriptDriver::Session& s) {
                             // The handlers come off before the step ends, so later notices no
                             // longer reach `note`; a registry that is already gone has nothing to
                             // remove.
                             if (registry) {
                                 registry->NewPlayerEntered.Remove(entered);
                                 registry->PlayerPropertiesUpdate.Remove(changed);
                             }
                             s.out() << "[rooms] met in room " << PhotonManager::Client().current_room()->name << ":";
                             for (const auto& [actor, text] : *seen) s.out() << " " << text;
                             s.out() << std::endl;
                             return Outcome::Done();
                         },
                         Deadline(step), std::to_string(count) + " players with room indexes");
    };
    ScriptDriver::RegisterStep("room_met", std::move(met));

    ScriptDriver::StepKind leave;
    leave.fields = {"timeout"};
    // There is no check here, so the value after "room_leave" is not looked at. The step ends only
    // when the client is out, so a following create or join does not start from the old room.
    leave.start = [](const engine::Json& step, ScriptDriver::Session&) {
        if (!PhotonManager::Client().LeaveRoom()) return Outcome::Fail("not in a room");
        return WaitUntil([] { return !PhotonManager::Client().in_room(); },
                         [](ScriptDriver::Session& s) {
                             s.out() << "[rooms] left the room" << std::endl;
                             return Outcome::Done();
                         },
                         Deadline(step), "leaving the room");
    };
    ScriptDriver::RegisterStep("room_leave", std::move(leave));
}

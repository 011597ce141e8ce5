/*
 * Turns op codes into names and decides whether a resource path has an acceptable shape. Both
 * functions keep no state and work from their arguments alone, so they can be called in any order
 * and from any thread. The path check runs from cheap to costly, first the length and the leading
 * slash, then single characters, then the segments between slashes, and stops at the first rule
 * broken.
 */
#include "engine/net/RoomProtocol.h"

namespace engine::net {

const char* RoomOpName(RoomOp op) {
    switch (op) {
        case RoomOp::Hello:
            return "Hello";
        case RoomOp::JoinLobby:
            return "JoinLobby";
        case RoomOp::LeaveLobby:
            return "LeaveLobby";
        case RoomOp::CreateRoom:
            return "CreateRoom";
        case RoomOp::JoinRoom:
            return "JoinRoom";
        case RoomOp::JoinRandom:
            return "JoinRandom";
        case RoomOp::RejoinRoom:
            return "RejoinRoom";
        case RoomOp::LeaveRoom:
            return "LeaveRoom";
        case RoomOp::SetRoomProps:
            return "SetRoomProps";
        case RoomOp::SetPlayerProps:
            return "SetPlayerProps";
        case RoomOp::SetMaster:
            return "SetMaster";
        case RoomOp::Rpc:
            return "Rpc";
        case RoomOp::Instantiate:
            return "Instantiate";
        case RoomOp::Destroy:
            return "Destroy";
        case RoomOp::Stream:
            return "Stream";
        case RoomOp::TimeRequest:
            return "TimeRequest";
        case RoomOp::SetRoomFlags:
            return "SetRoomFlags";
        case RoomOp::SetNickName:
            return "SetNickName";
        case RoomOp::Welcome:
            return "Welcome";
        case RoomOp::JoinedLobby:
            return "JoinedLobby";
        case RoomOp::LeftLobby:
            return "LeftLobby";
        case RoomOp::RoomList:
            return "RoomList";
        case RoomOp::CreatedRoom:
            return "CreatedRoom";
        case RoomOp::OpFailed:
            return "OpFailed";
        case RoomOp::JoinedRoom:
            return "JoinedRoom";
        case RoomOp::LeftRoom:
            return "LeftRoom";
        case RoomOp::PlayerEntered:
            return "PlayerEntered";
        case RoomOp::PlayerLeft:
            return "PlayerLeft";
        case RoomOp::RoomPropsChanged:
            return "RoomPropsChanged";
        case RoomOp::PlayerPropsChanged:
            return "PlayerPropsChanged";
        case RoomOp::MasterSwitched:
            return "MasterSwitched";
        case RoomOp::RpcEvent:
            return "RpcEvent";
        case RoomOp::Instantiated:
            return "Instantiated";
        case RoomOp::Destroyed:
            return "Destroyed";
        case RoomOp::StreamEvent:
            return "StreamEvent";
        case RoomOp::TimeReply:
            return "TimeReply";
        case RoomOp::RoomFlagsChanged:
            return "RoomFlagsChanged";
        case RoomOp::PlayerNickChanged:
            return "PlayerNickChanged";
    }
    // A RoomOp cast from a received byte may match no enumerator: 68, for example, lies between
    // RoomList and CreatedRoom and ends here.
    return "Unknown";
}

bool IsSafeResourcePath(std::string_view path, std::size_t max_length) {
    if (path.empty() || path.size() > max_length) return false;
    if (path.front() == '/') return false;
    for (char c : path) {
        // Plain char may be signed, which would make UTF-8 bytes from 0x80 up negative and so
        // below 0x20; as unsigned values they pass.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
    }
    // No ".." segment anywhere.
    std::size_t start = 0;
    // The bound includes size() so that a trailing slash counts: for "a/" the second round starts
    // at 2, finds an empty segment and refuses the path. Without a trailing slash, start ends at
    // size() + 1 and the loop stops.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        // Whole segments are compared, so "a..b" passes while "a/../b" and "a//b" do not.
        if (seg == ".." || seg == "." || seg.empty()) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace engine::net

#pragma once
// Why a connection to the room service ended. The numbers are part of the protocol (the server
// sends them as the disconnect reason) and the game keys its reactions on them.
#include <cstdint>

namespace engine::net {

enum class DisconnectCause : std::uint8_t {
    None = 0,
    ConnectFailed = 1,         // exception while connecting (server unreachable, refused)
    NameLookupFailed = 2,      // the host name could not be resolved
    InvalidServerAddress = 3,  // the address could not be used at all
    Exception = 4,             // a local failure while connected
    ServerTimeout = 5,         // the server stopped hearing from us
    ClientTimeout = 6,         // we stopped hearing from the server
    ServerLogic = 7,           // the server ended the connection on purpose
    ServerNoReason = 8,        // the server ended it without saying why
    InvalidAuthentication = 9,
    CustomAuthFailed = 10,
    AuthTicketExpired = 11,
    MaxUsersReached = 12,
    InvalidRegion = 13,
    OperationNotAllowed = 14,
    ClientLogic = 15,  // our own Disconnect()
    OperationLimit = 16,
    DisconnectMessage = 17,
    ApplicationQuit = 18,
};

constexpr int kDisconnectCauseCount = 19;

// Printable name ("ClientTimeout"); "Unknown" outside 0..18.
const char* DisconnectCauseName(DisconnectCause cause);
inline const char* DisconnectCauseName(int cause) {
    return DisconnectCauseName(static_cast<DisconnectCause>(static_cast<std::uint8_t>(cause)));
}

}  // namespace engine::net

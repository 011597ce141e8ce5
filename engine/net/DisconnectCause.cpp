/*
 * Maps a disconnect cause to a printable name through a table indexed by the cause's number, so
 * the entries must stay in enum order.
 */
#include "engine/net/DisconnectCause.h"

namespace engine::net {

const char* DisconnectCauseName(DisconnectCause cause) {
    static const char* const kNames[kDisconnectCauseCount] = {
        "None",
        "ConnectFailed",
        "NameLookupFailed",
        "InvalidServerAddress",
        "Exception",
        "ServerTimeout",
        "ClientTimeout",
        "ServerLogic",
        "ServerNoReason",
        "InvalidAuthentication",
        "CustomAuthFailed",
        "AuthTicketExpired",
        "MaxUsersReached",
        "InvalidRegion",
        "OperationNotAllowed",
        "ClientLogic",
        "OperationLimit",
        "DisconnectMessage",
        "ApplicationQuit",
    };
    auto index = static_cast<unsigned>(cause);
    // A byte-sized cause can also hold 19 to 255; those give "Unknown" instead of reading past the
    // table.
    return index < kDisconnectCauseCount ? kNames[index] : "Unknown";
}

}  // namespace engine::net

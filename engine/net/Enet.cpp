/*
 * Starts ENet once per process and keeps the result, so a failure is not retried.
 */
#include "engine/net/Enet.h"

#include <enet/enet.h>

#include <mutex>

namespace engine::net {

bool EnsureEnet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

}  // namespace engine::net

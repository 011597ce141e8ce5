/*
 * Finds the shared ground table on demand and keeps it for later calls. A table without entries is
 * treated like a missing one: the caller gets null and the error is logged once until ResetStatics
 * runs.
 */
#include "game/TorvaCarController/Scripts/TorvaCarGroundMaterials.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"

namespace {

struct LoadState {
    bool reported = false;
    int lastTryFrame = -1;
    bool hooked = false;
};

LoadState& State() {
    // Built on first use, so it is ready however early Instance is called.
    static LoadState state;
    return state;
}

}  // namespace

TorvaCarGroundMaterials* TorvaCarGroundMaterials::Instance() {
    LoadState& s = State();
    if (!s.hooked) {
        // ResetStatics leaves this flag set, so the hook is not added a second time.
        s.hooked = true;
        engine::PlayerLoop::AddResetHook([] { ResetStatics(); });
    }
    if (instance && !instance->frictions.empty()) return instance.get();
    // Asked several times per wheel and step: a missing table is looked for once per frame.
    int frame = engine::Time::frameCount();
    // After a failed try, further calls in the same frame return here without another load.
    if (s.lastTryFrame == frame && s.reported) return nullptr;
    s.lastTryFrame = frame;
    if (!instance) instance = engine::Resources::Load<TorvaCarGroundMaterials>("TorvaCarGroundMaterials");
    if (instance && !instance->frictions.empty()) return instance.get();
    if (!s.reported) {
        s.reported = true;
        engine::Log::Error(instance ? "[TorvaCarGroundMaterials] : the ground table has no entry; wheels stay still"
                                    : "[TorvaCarGroundMaterials] : the ground table \"TorvaCarGroundMaterials\" is "
                                      "missing; wheels stay still");
    }
    return nullptr;
}

void TorvaCarGroundMaterials::ResetStatics() {
    instance.reset();
    State().reported = false;
    // No frame is remembered, so the next call may search at once.
    State().lastTryFrame = -1;
}

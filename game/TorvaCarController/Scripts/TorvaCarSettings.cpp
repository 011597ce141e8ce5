/*
 * Finds, caches and hands out the shared settings object, and looks up driving presets in it. The
 * load state outside the class limits retries and error messages while the asset is missing.
 */
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"

namespace {

constexpr const char* kResourceName = "TorvaCar_Settings";

// Kept apart from the cached asset, so it survives while that is null. The frame number starts at
// -1 to match no real frame.
struct LoadState {
    bool reported = false;
    int lastTryFrame = -1;
    bool hooked = false;
};

LoadState& State() {
    static LoadState state;
    return state;
}

}  // namespace

TorvaCarSettings::BehaviorType::BehaviorType()
    : steeringCurve(std::make_shared<engine::AnimationCurve>(engine::AnimationCurve{
          {0.0f, 40.0f}, {50.0f, 20.0f}, {100.0f, 11.0f}, {150.0f, 6.0f}, {200.0f, 5.0f}})) {}

TorvaCarSettings* TorvaCarSettings::Instance() {
    LoadState& s = State();
    // The hook is registered once and its flag is left alone by ResetStatics(), otherwise each
    // reset would add another hook.
    if (!s.hooked) {
        s.hooked = true;
        engine::PlayerLoop::AddResetHook([] { ResetStatics(); });
    }
    if (instance) return instance.get();
    // A missing asset is tried again at most once per frame: every wheel asks several times
    // per step, and the file system is no place to look that often.
    int frame = engine::Time::frameCount();
    // Both conditions are needed: the very first attempt has to reach the load and its error
    // message.
    if (s.lastTryFrame == frame && s.reported) return nullptr;
    s.lastTryFrame = frame;
    instance = engine::Resources::Load<TorvaCarSettings>(kResourceName);
    if (!instance && !s.reported) {
        s.reported = true;
        engine::Log::Error(std::string("[TorvaCarSettings] : the settings asset \"") + kResourceName +
                           "\" is missing; cars stay still without it");
    }
    return instance.get();
}

void TorvaCarSettings::ResetStatics() {
    instance.reset();
    State().reported = false;
    State().lastTryFrame = -1;
}

TorvaCarSettings::BehaviorType* TorvaCarSettings::GetBehaviorType(int index) {
    if (index < 0 || index >= static_cast<int>(behaviorTypes.size())) {
        engine::Log::Error("[TorvaCarSettings] : driving preset " + std::to_string(index) +
                           " does not exist (the asset has " + std::to_string(behaviorTypes.size()) + ")");
        return nullptr;
    }
    // Points into the vector, so it is valid only until behaviorTypes is resized or the asset is
    // released.
    return &behaviorTypes[static_cast<size_t>(index)];
}

TorvaCarSettings::BehaviorType* TorvaCarSettings::selectedBehaviorType() {
    if (!overrideBehavior) return nullptr;
    return GetBehaviorType(behaviorSelectedIndex);
}

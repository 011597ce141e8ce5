/*
 * Drives the brightness of two lists of lamps from the game clock and the siren mode. Update picks
 * the targets and Toward moves the lamps there by a share that grows with the frame time. If Start
 * found an AI driver in the parents, its chase target sets the mode at the end of Update, so a
 * change reaches the lamps one frame later.
 */
#include "game/TorvaCarController/Scripts/TorvaCarPoliceSiren.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/VehicleController/AI/TorvaAiCarController.h"

namespace {

// With a rate of 50, a 0.01 s frame gives k = 0.5 and halves the gap; from 0.02 s on, k is clamped
// to 1 and the lamp lands on the target without overshooting.
void Toward(const std::vector<engine::Ref<engine::Light>>& lights, float target, float factor) {
    float k = engine::Mathf::Clamp01(factor);
    for (const auto& l : lights)
        if (l) l->intensity = engine::Mathf::Lerp(l->intensity, target, k);
}

}  // namespace

void TorvaCarPoliceSiren::Start() {
    AI = GetComponentInParent<TorvaAiCarController>();
}

void TorvaCarPoliceSiren::Update() {
    float t = engine::Time::time();
    float dt = engine::Time::deltaTime();
    bool evenSecond = static_cast<long long>(engine::Mathf::Floor(t)) % 2 == 0;
    // At t = 2.12 the tick is 42, divisible by 3, so lamps flash, red because second 2 is even. At
    // t = 2.16 the tick is 43 and they fade.
    bool flashTick = static_cast<long long>(engine::Mathf::Floor(t * 20.0f)) % 3 == 0;
    if (sirenMode == SirenMode::On) {
        if (evenSecond && flashTick) {
            Toward(redLights, 1.0f, dt * 50.0f);
        } else {
            Toward(redLights, 0.0f, dt * 10.0f);
            // In this branch flashTick can only be true in an odd second, so blue needs no test of
            // the second.
            if (flashTick)
                Toward(blueLights, 1.0f, dt * 50.0f);
            else
                Toward(blueLights, 0.0f, dt * 10.0f);
        }
    } else {
        Toward(redLights, 0.0f, dt * 50.0f);
        Toward(blueLights, 0.0f, dt * 50.0f);
    }
    if (TorvaAiCarController* ai = AI.get()) sirenMode = ai->targetChase ? SirenMode::On : SirenMode::Off;
}

#pragma once
// One exhaust pipe: a smoke particle system with this component on it, optionally a flame
// particle system with a light, and a lens flare. Every frame it puffs smoke while the car
// stands or crawls (more under throttle), shoots a short flame with a pop when the driver lifts
// off near 5000 to 5500 rpm, burns a steady blue flame while the boost is pressed, and lets the
// flare glow with the flame, brightest when the driving camera looks into the pipe.
#include "engine/audio/AudioSource.h"
#include "engine/math/Color.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerCore.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

namespace engine {
class Camera;
}

class TorvaCarControllerExhaust : public TorvaCarControllerCore {
    ENGINE_COMPONENT(TorvaCarControllerExhaust)
public:
    engine::Ref<TorvaCarControllerV> carController;
    // Smoke: the pipe's own particle system (its emission module is `particle->emission`).
    engine::Ref<engine::ParticleSystem> particle;
    // Flame (optional; its emission module is `flame->emission`).
    engine::Ref<engine::ParticleSystem> flame;
    engine::Ref<engine::Light> flameLight;
    engine::Ref<engine::LensFlare> lensFlare;
    float flareBrightness = 1.0f;
    float finalFlareBrightness = 0.0f;
    // Seconds the current lift-off flame has burned.
    float flameTime = 0.0f;
    engine::Ref<engine::AudioSource> flameSource;
    engine::Color flameColor{1.0f, 0.0f, 0.0f, 1.0f};
    engine::Color boostFlameColor{0.0f, 0.0f, 1.0f, 1.0f};
    bool previewFlames = false;
    float minEmission = 5.0f;
    float maxEmission = 20.0f;
    float minSize = 1.0f;
    float maxSize = 4.0f;
    float minSpeed = 0.1f;
    float maxSpeed = 1.0f;
    ENGINE_FIELDS(flame, flareBrightness, flameColor, boostFlameColor, previewFlames, minEmission,
                  maxEmission, minSize, maxSize, minSpeed, maxSpeed)

    void Start() override;
    void Update() override;

    void Smoke();
    void Flame();
    void LensFlare();

    // The driving camera's rendering camera (the camera under the driving rig), or null.
    static engine::Camera* DrivingCamera();

private:
    static void SetEmission(engine::ParticleSystem* ps, bool on);
};

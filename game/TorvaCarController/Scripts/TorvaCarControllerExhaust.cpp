/*
 * Turns the car's throttle, boost, engine speed and road speed into smoke, flame, a pop sound and
 * a lens flare for one pipe. Start finds the car, the particle system and the flame's light and
 * sound, and Update does nothing while the car or the particle system is unset. Smoke, Flame and
 * LensFlare then run in that order, because Flame writes the light intensity and colour that
 * LensFlare reads in the same frame. The driving rig is looked up through a static cache that all
 * pipes share.
 */
#include "game/TorvaCarController/Scripts/TorvaCarControllerExhaust.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Random.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

namespace {

// The driving rig lives in the cameras library, which builds on this one: it is found by its
// registered type name, and its rendering camera is the camera below it.
struct RigCache {
    engine::Ref<engine::Component> rig;
    // Frame of the last search; -1 means none yet, so the first call searches.
    int searchedFrame = -1;
};

RigCache& Rig() {
    static RigCache cache;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // Registered once, since `hooked` outlives the cache. The reset empties the cache, so a
        // rig found before it is not carried over.
        engine::PlayerLoop::AddResetHook([] { cache = RigCache(); });
    }
    return cache;
}

}  // namespace

engine::Camera* TorvaCarControllerExhaust::DrivingCamera() {
    RigCache& c = Rig();
    // While no rig is known the scene is scanned at most once per frame, however many pipes ask,
    // because the scan compares the type name of component after component.
    if (!c.rig && c.searchedFrame != engine::Time::frameCount()) {
        c.searchedFrame = engine::Time::frameCount();
        for (engine::Component* comp : engine::FindObjectsOfType<engine::Component>()) {
            if (std::strcmp(comp->typeName(), "TorvaCarCamera") == 0) {
                c.rig = comp;
                break;
            }
        }
    }
    engine::Component* rig = c.rig.get();
    return rig ? rig->gameObject()->GetComponentInChildren<engine::Camera>() : nullptr;
}

void TorvaCarControllerExhaust::SetEmission(engine::ParticleSystem* ps, bool on) {
    if (ps && ps->emission.enabled != on) ps->emission.enabled = on;
}

void TorvaCarControllerExhaust::Start() {
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (settings && settings->dontUseAnyParticleEffects) {
        // The whole pipe object goes, not just this component. The car and particle references
        // stay unset, so an Update that still ran would return at once.
        engine::Object::Destroy(gameObject());
        return;
    }
    carController = GetComponentInParent<TorvaCarControllerV>();
    particle = GetComponent<engine::ParticleSystem>();
    if (flame) {
        flameLight = flame->gameObject()->GetComponentInChildren<engine::Light>();
        std::shared_ptr<engine::AudioClip> clip;
        // Only a starting clip: Flame picks one at random before each pop.
        if (settings && !settings->exhaustFlameClips.empty()) clip = settings->exhaustFlameClips.front();
        flameSource =
            NewAudioSource(settings ? settings->audioMixer : nullptr, gameObject(),
                           "Exhaust Flame AudioSource", 10.0f, 25.0f, 0.5f, clip, false, false, false);
        if (flameLight)
            flameLight->renderMode = settings && settings->useLightsAsVertexLights
                                         ? engine::LightRenderMode::ForceVertex
                                         : engine::LightRenderMode::ForcePixel;
    }
    lensFlare = gameObject()->GetComponentInChildren<engine::LensFlare>();
    // The pipe's flare is the only one: a flare on the flame light itself goes.
    if (flameLight) {
        engine::LensFlare* own = flameLight->GetComponent<engine::LensFlare>();
        if (own && own != lensFlare.get()) engine::Object::Destroy(own);
    }
}

void TorvaCarControllerExhaust::Update() {
    if (!carController || !particle) return;
    Smoke();
    if (flame) Flame();
    if (lensFlare) LensFlare();
}

void TorvaCarControllerExhaust::Smoke() {
    TorvaCarControllerV* car = carController.get();
    engine::ParticleSystem* ps = particle.get();
    if (!car || !ps) return;
    if (car->engineRunning && car->speed < 20.0f) {
        SetEmission(ps, true);
        // The switch is a step, not a blend. With the default fields, throttle 0.5 gives rate 20,
        // speed 1 and size 4, while 0.2 gives 5, 0.1 and 1.
        bool throttle = car->throttleInput > 0.35f;
        ps->emission.rateOverTime = throttle ? maxEmission : minEmission;
        ps->main.startSpeed = throttle ? maxSpeed : minSpeed;
        ps->main.startSize = throttle ? maxSize : minSize;
    } else {
        SetEmission(ps, false);
    }
}

void TorvaCarControllerExhaust::Flame() {
    TorvaCarControllerV* car = carController.get();
    engine::ParticleSystem* fl = flame.get();
    if (!car || !fl) return;
    bool burning = false;
    // With the engine off `burning` stays false, so even previewFlames shows nothing and the code
    // at the end puts out flame, light and sound.
    if (!car->engineRunning) {
        SetEmission(particle.get(), false);
    } else {
        // Pressing the throttle rearms the lift-off flame. After release flameTime grows while
        // burning: with 0.2 s frames the flame shows at 0, 0.2 and 0.4 and ends at 0.6, until the
        // throttle is pressed again.
        if (car->throttleInput >= 0.25f) flameTime = 0.0f;
        bool liftOff = car->useExhaustFlame && car->throttleInput <= 0.25f && car->engineRPM >= 5000.0f &&
                       car->engineRPM <= 5500.0f && flameTime <= 0.5f;
        burning = liftOff || car->boostInput >= 0.75f || previewFlames;
    }
    engine::AudioSource* pop = flameSource.get();
    if (burning) {
        flameTime += engine::Time::deltaTime();
        SetEmission(fl, true);
        engine::Color c = car->boostInput >= 0.75f ? boostFlameColor : flameColor;
        fl->main.startColor = c;
        if (engine::Light* light = flameLight.get()) {
            float pitch = pop ? pop->pitch() : 1.0f;
            // A new random factor each frame makes the light flicker, between 0.75 and 3 at pitch
            // 1.
            light->intensity = pitch * 3.0f * engine::Random::Range(0.25f, 1.0f);
            light->color = c;
        }
        if (pop && !pop->isPlaying()) {
            // No clips configured: the flame burns silently.
            TorvaCarSettings* settings = TorvaCarSettings::Instance();
            if (settings && !settings->exhaustFlameClips.empty()) {
                int n = static_cast<int>(settings->exhaustFlameClips.size());
                pop->set_clip(settings->exhaustFlameClips[static_cast<size_t>(engine::Random::Range(0, n))]);
                pop->Play();
            }
        }
        return;
    }
    // flameTime is kept here, so a spent lift-off flame does not relight while the engine speed is
    // still in its band.
    SetEmission(fl, false);
    if (engine::Light* light = flameLight.get()) light->intensity = 0.0f;
    if (pop && pop->isPlaying()) pop->Stop();
}

void TorvaCarControllerExhaust::LensFlare() {
    engine::Camera* cam = DrivingCamera();
    engine::LensFlare* lf = lensFlare.get();
    if (!cam || !lf) return;
    engine::Vector3 pipe = transform()->position();
    engine::Vector3 toCamera = cam->transform()->position() - pipe;
    float a = engine::Vector3::Angle(transform()->forward(), toCamera);
    float d = toCamera.magnitude();
    // Exactly along the axis, or with the camera on the pipe, the last value stays; behind the
    // pipe (beyond about 90 degrees) the glow is off rather than negative.
    if (a != 0.0f && d > 1e-4f) {
        // Brightness falls with the angle off the pipe's axis and with distance. At 30 degrees the
        // factor is 0.667; at distance 4 with flareBrightness 1 the result is 0.667 * 1 * 0.5,
        // about 0.33.
        float angleFactor = engine::Mathf::Max(0.0f, (100.0f - 1.11f * a) / 100.0f);
        finalFlareBrightness = angleFactor * (4.0f / d * flareBrightness) * 0.5f;
    }
    // The light's intensity is zero while no flame burns, which also darkens the flare.
    if (engine::Light* light = flameLight.get()) {
        lf->brightness = finalFlareBrightness * light->intensity;
        lf->color = light->color;
    }
}

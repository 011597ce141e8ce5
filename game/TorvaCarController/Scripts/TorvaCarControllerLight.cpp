/*
 * Turns the car's lamp state into the intensity, range and cone angle of one light. Init collects
 * the lamp's parts and notes which other lamp types the car has, since headlamps and brake lamps
 * take over the work of missing ones. Update first runs projector, flare, trail and emission from
 * the intensity left by the previous frame, then sets the new intensity by lamp type, fading
 * through Lighting. The indicator lamps of a car share its timer and one sound source.
 */
#include "game/TorvaCarController/Scripts/TorvaCarControllerLight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Material.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using IndicatorsOn = TorvaCarControllerV::IndicatorsOn;

// Looked up in the settings on each call; null without a settings asset.
std::shared_ptr<engine::AudioClip> TorvaCarControllerLight::indicatorClip() const {
    TorvaCarSettings* s = TorvaCarSettings::Instance();
    return s ? s->indicatorClip : nullptr;
}

void TorvaCarControllerLight::Awake() {
    carController = GetComponentInParent<TorvaCarControllerV>(true);
    // Keeps the undamaged strength for OnRepair, before any collision lowers it.
    orgStrength = strength;
    if (carController) Init();
}

void TorvaCarControllerLight::OnEnable() {
    if (!_light) _light = GetComponent<engine::Light>();
    if (!_light) return;
    // The authored intensity is taken only while none is stored. The light is zeroed just below,
    // so reading it again on a later enable would pick up a dimmed or dark value as the full
    // level.
    if (defaultIntensity == 0.0f) defaultIntensity = _light->intensity;
    _light->intensity = 0.0f;
}

void TorvaCarControllerLight::Init() {
    _light = GetComponent<engine::Light>();
    if (_light) _light->set_enabled(true);
    lensFlare = GetComponent<engine::LensFlare>();
    trail = GetComponentInChildren<engine::TrailRenderer>(false);

    if (lensFlare) {
        lensFlare->brightness = 0.0f;
        lensFlare->color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
        lensFlare->fadeSpeed = 20.0f;
        lensFlare->flare = flare;
    }

    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (settings && settings->useLightProjectorForLightingEffect) {
        projector = GetComponent<engine::Projector>();
        if (!projector) {
            if (engine::GameObject* tpl = settings->projector.get()) {
                engine::GameObject* made =
                    engine::Instantiate(tpl, transform()->position(), transform()->rotation());
                made->SetActive(true);
                projector = made->GetComponent<engine::Projector>();
                // The template may carry its projector on a child, inactive ones included.
                if (!projector) projector = made->GetComponentInChildren<engine::Projector>(true);
                made->transform()->SetParent(transform(), true);
            }
        }
        if (projector) {
            projector->ignoreLayers = settings->projectorIgnoreLayer;
            // Every lamp type but the headlamp has its projector tilted 20 degrees about its local
            // x axis.
            if (lightType != LightType::HeadLight)
                projector->transform()->set_localRotation(Quaternion::Euler(20.0f, 0.0f, 0.0f));
            // Each lamp tints its own copy.
            if (projector->material)
                projector->material = std::make_shared<engine::Material>(*projector->material);
        }
    }

    if (_light) {
        if (settings && settings->useLightsAsVertexLights) {
            _light->renderMode = engine::LightRenderMode::ForceVertex;
            _light->cullingMask = 0;
        } else {
            _light->renderMode = engine::LightRenderMode::ForcePixel;
        }
    }

    if (lightType == LightType::Indicator && carController) {
        // The first indicator lamp creates the sound under the car and later ones find it by this
        // path, so several flashing lamps do not stack their ticks. The path must match the holder
        // and object names used by NewAudioSource.
        engine::Transform* existing =
            carController->transform()->Find(std::string(kAllAudioSources) + "/" + kIndicatorSound);
        if (existing && existing->GetComponent<engine::AudioSource>()) {
            indicatorSound = existing->GetComponent<engine::AudioSource>();
        } else {
            indicatorSound =
                NewAudioSource(settings ? settings->audioMixer : nullptr, carController->gameObject(),
                               kIndicatorSound, 1.0f, 3.0f, 1.0f, indicatorClip(), false, false, false);
        }
    }

    if (carController) {
        // Decides the fallbacks: without a high-beam lamp the headlamp serves both beams, and
        // without a park lamp the brake lamp glows with the low beam.
        for (TorvaCarControllerLight* lamp :
             carController->GetComponentsInChildren<TorvaCarControllerLight>(false)) {
            if (lamp->lightType == LightType::HighBeamHeadLight) highBeamLightFound = true;
            if (lamp->lightType == LightType::ParkLight) parkLightFound = true;
        }
    }
    CheckRotation();
}

void TorvaCarControllerLight::CheckRotation() {
    if (!carController) return;
    float z = carController->transform()->InverseTransformPoint(transform()->position()).z;
    // This is the y component of a quaternion, not degrees. For a pure yaw it is the sine of half
    // the angle, so 0.5 means 60 degrees: a front lamp yawed by 180 has 1 and is reset, while one
    // yawed by 30 has about 0.26 and keeps its rotation. A lamp at z = 0 counts as a rear lamp.
    float y = std::fabs(transform()->localRotation().y);
    if (z > 0.0f && y > 0.5f) transform()->set_localRotation(Quaternion::identity());
    if (z <= 0.0f && y < 0.5f) transform()->set_localRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
}

void TorvaCarControllerLight::Lighting(float input) {
    if (!_light) return;
    // Each call closes part of the gap to the target. With inertia 1 and a 0.02 s frame the part
    // is 0.4, so a lamp going from 0 to 1 reads 0.4, then 0.64. The clamp stops a long frame from
    // overshooting. Targets below 0.05 switch the light off at once, without a fade.
    if (input >= 0.05f)
        _light->intensity +=
            (input - _light->intensity) * Mathf::Clamp01(engine::Time::deltaTime() * inertia * 20.0f);
    else
        _light->intensity = 0.0f;
}

void TorvaCarControllerLight::Lighting(float input, float range, float spotAngle) {
    // Only the intensity fades; range and cone angle change at once.
    Lighting(input);
    if (!_light) return;
    _light->range = range;
    _light->spotAngle = spotAngle;
}

void TorvaCarControllerLight::Update() {
    TorvaCarControllerV* car = carController.get();
    if (!car || !_light) return;
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (settings && settings->useLightProjectorForLightingEffect && projector) Projectors();
    if (lensFlare) LensFlare();
    if (trail) Trail();
    if (useEmissionTexture)
        for (TorvaCarEmission& e : emission) e.Emission(_light.get());

    // Tested after the effects above, so they keep running and follow the zero intensity into
    // darkness on the next frame instead of freezing at their last look.
    if (broken) {
        _light->intensity = 0.0f;
        return;
    }
    bool low = car->lowBeamHeadLightsOn;
    bool high = car->highBeamHeadLightsOn;
    float def = defaultIntensity;
    switch (lightType) {
        case LightType::HeadLight:
            HeadLightStep(low, high);
            break;
        case LightType::BrakeLight: {
            // The tail glow of 0.25 is an absolute intensity, not a share of the default. Braking
            // wins over it: with default 1 and low beams on, brake input 0.05 aims at 0.25 and 0.1
            // aims at 1.
            float target;
            if (car->brakeInput >= 0.1f)
                target = def;
            else if (parkLightFound)
                target = 0.0f;
            else
                target = low ? 0.25f : 0.0f;  // the brake lamp doubles as the tail lamp
            Lighting(target);
            break;
        }
        case LightType::ReverseLight:
            Lighting(car->direction == -1 ? def : 0.0f);
            break;
        case LightType::Indicator:
            indicatorsOn = car->indicatorsOn;
            Indicators();
            break;
        case LightType::ParkLight:
            Lighting(low ? def : 0.0f);
            break;
        case LightType::HighBeamHeadLight:
            Lighting(high ? def : 0.0f, 200.0f, 45.0f);
            break;
        // The intensity of an external lamp is left as it is, unless the lamp is broken.
        case LightType::External:
            break;
    }
}

void TorvaCarControllerLight::HeadLightStep(bool low, bool high) {
    float def = defaultIntensity;
    // A separate lamp carries the high beam, so this one follows the low beam alone and keeps its
    // rotation.
    if (highBeamLightFound) {
        Lighting(low ? def : 0.0f, 50.0f, 90.0f);
        return;
    }
    // This lamp is both beams. With the high beam on it fades straight to full: fading toward
    // the low-beam target first would drop it to dark every frame.
    if (high) {
        Lighting(def, 100.0f, 45.0f);
        transform()->set_localEulerAngles(Vector3(0.0f, 0.0f, 0.0f));
        return;
    }
    Lighting(low ? def : 0.0f, 50.0f, 90.0f);
    if (!low) {
        _light->intensity = 0.0f;
        return;
    }
    Lighting(def, 50.0f, 90.0f);
    // The low beam dips by 10 degrees and the high beam points level. Both replace the lamp's
    // whole local rotation, yaw included.
    transform()->set_localEulerAngles(Vector3(10.0f, 0.0f, 0.0f));
}

void TorvaCarControllerLight::Indicators() {
    TorvaCarControllerV* car = carController.get();
    if (!car || !_light) return;
    // The side comes from the lamp's position in car space, not from a setting: positive x is
    // right. A lamp at exactly 0 flashes for both sides.
    float x = car->transform()->InverseTransformPoint(transform()->position()).x;
    switch (indicatorsOn) {
        case IndicatorsOn::Off:
            _light->intensity = 0.0f;
            // Clearing the timer makes the next use start with a lit phase and its tick.
            car->indicatorTimer = 0.0f;
            return;
        case IndicatorsOn::Right:
            if (x < 0.0f) {
                _light->intensity = 0.0f;
                return;
            }
            break;
        case IndicatorsOn::Left:
            if (x > 0.0f) {
                _light->intensity = 0.0f;
                return;
            }
            break;
        case IndicatorsOn::All:
            break;
    }
    // One cycle lasts a second on the timer: lit below 0.5, dark from there to 1.
    if (car->indicatorTimer >= 0.5f) {
        _light->intensity = 0.0f;
        if (indicatorSound && indicatorSound->isPlaying()) indicatorSound->Stop();
    } else {
        Lighting(defaultIntensity);
        // The sound may start only in the first 0.05 s of the lit phase, so a short clip does not
        // tick twice in one flash. The isPlaying test keeps the car's other lamps from restarting
        // the shared source.
        if (indicatorSound && !indicatorSound->isPlaying() && car->indicatorTimer <= 0.05f)
            indicatorSound->Play();
    }
    // The first flashing lamp to see a full cycle restarts it for the whole car; lamps updated
    // later then read 0.
    if (car->indicatorTimer >= 1.0f) car->indicatorTimer = 0.0f;
}

void TorvaCarControllerLight::Projectors() {
    if (!projector || !_light) return;
    if (!_light->enabled()) {
        projector->set_enabled(false);
        return;
    }
    projector->set_enabled(true);
    if (projector->material) projector->material->set_color(_light->color * (_light->intensity / 5.0f));
    // Maps light range 50 to 200 onto 0 to 1, so a longer beam throws a farther, narrower patch.
    // Range 50 gives far plane 10 and field of view 40, range 100 gives 20 and about 36.7, and
    // range 200 gives 40 and 30.
    float reach = Mathf::Clamp01((_light->range - 50.0f) / 150.0f);
    projector->farClipPlane = 10.0f + 30.0f * reach;
    projector->fieldOfView = 40.0f - 10.0f * reach;
}

void TorvaCarControllerLight::LensFlare() {
    if (!lensFlare || !_light) return;
    // The flare is recomputed about refreshRate times per second and holds its brightness and
    // colour in between, so it can trail the light by a few frames.
    if (refreshTimer > 1.0f / static_cast<float>(refreshRate)) {
        refreshTimer = 0.0f;
        if (mainCamera) {
            Vector3 toCamera = mainCamera->transform()->position() - transform()->position();
            float distance = toCamera.magnitude();
            // A camera inside the lamp gives no sensible measure: the last brightness stays.
            if (distance > 0.0f) {
                float k = 4.0f / distance;
                if (lightType == LightType::External) {
                    // External lamps ignore the viewing angle; the fixed factor 0.99 is what the
                    // formula below gives at 1 degree.
                    finalFlareBrightness = k * flareBrightness * ((300.0f - 3.0f) / 300.0f) / 3.0f;
                } else {
                    // With distance 4, flareBrightness 1.5 and an angle of 40 degrees this gives 1
                    // * 1.5 * 0.6 / 3 = 0.3. At exactly 0 degrees the previous value is kept.
                    float a = Vector3::Angle(transform()->forward(), toCamera);
                    if (a != 0.0f)
                        finalFlareBrightness = k * flareBrightness * ((300.0f - 3.0f * a) / 300.0f) / 3.0f;
                }
                // Seen from behind (beyond 100 degrees) the lamp shows no flare rather than a negative one.
                finalFlareBrightness = std::max(0.0f, finalFlareBrightness);
            }
            lensFlare->brightness = finalFlareBrightness * _light->intensity;
            lensFlare->color = _light->color;
        }
    }
    refreshTimer += engine::Time::deltaTime();
}

void TorvaCarControllerLight::Trail() {
    if (!trail || !_light) return;
    // The trail stops at a faint glow, before the light is fully dark.
    trail->emitting = _light->intensity > 0.1f;
    trail->startColor = _light->color;
}

void TorvaCarControllerLight::OnCollision(float impulse) {
    if (broken) return;
    // From strength 100 with breakPoint 35, an impulse of 6 leaves 40 and the lamp survives; a
    // further 0.5 leaves 35 and breaks it. Damage adds up until a repair.
    strength = std::max(0.0f, strength - 10.0f * impulse);
    if (strength <= static_cast<float>(breakPoint)) broken = true;
}

void TorvaCarControllerLight::OnRepair() {
    // The light is not relit here; the next Update sets it again from the car's state.
    broken = false;
    strength = orgStrength;
}

void TorvaCarControllerLight::Reset() {
    // CheckRotation does nothing without a car, so the car is looked up first.
    if (!carController) carController = GetComponentInParent<TorvaCarControllerV>(true);
    CheckRotation();
    for (TorvaCarEmission& e : emission) e.multiplier = 1.0f;
}

#pragma once
// One lamp of a car: sits beside an engine Light below the car's TorvaCarControllerV. Every
// frame it reads the car's lamp state (low and high beams, indicators and their timer, brake
// input, reverse) and fades its light in; it can also drive a ground projector, a lens flare,
// a light trail and the emission of lamp materials. Collisions break it, a repair mends it.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/Projector.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TrailRenderer.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerCore.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarEmission.h"

class TorvaCarControllerLight : public TorvaCarControllerCore {
    ENGINE_COMPONENT(TorvaCarControllerLight)
public:
    enum class LightType {
        HeadLight = 0,
        BrakeLight = 1,
        ReverseLight = 2,
        Indicator = 3,
        ParkLight = 4,
        HighBeamHeadLight = 5,
        External = 6
    };
    static constexpr const char* kIndicatorSound = "Indicator Sound AudioSource";

    engine::Ref<TorvaCarControllerV> carController;
    engine::Ref<engine::Light> _light;
    engine::Ref<engine::Projector> projector;
    engine::Ref<engine::LensFlare> lensFlare;
    engine::Ref<engine::TrailRenderer> trail;
    engine::Ref<engine::Camera> mainCamera;
    float defaultIntensity = 0.0f;
    float flareBrightness = 1.5f;
    float finalFlareBrightness = 0.0f;
    LightType lightType = LightType::HeadLight;
    float inertia = 1.0f;
    std::shared_ptr<engine::Texture2D> flare;
    int refreshRate = 30;
    float refreshTimer = 0.0f;
    bool parkLightFound = false;
    bool highBeamLightFound = false;
    std::vector<TorvaCarEmission> emission;
    bool useEmissionTexture = false;
    float strength = 100.0f;
    float orgStrength = 100.0f;
    bool isBreakable = true;
    int breakPoint = 35;
    bool broken = false;
    TorvaCarControllerV::IndicatorsOn indicatorsOn = TorvaCarControllerV::IndicatorsOn::Off;
    engine::Ref<engine::AudioSource> indicatorSound;
    ENGINE_FIELDS(mainCamera, defaultIntensity, flareBrightness, lightType, inertia, flare, refreshRate,
                  emission, useEmissionTexture, strength, isBreakable, breakPoint)

    std::shared_ptr<engine::AudioClip> indicatorClip() const;

    // Sets the lamp up for `carController` (again whenever a trailer re-binds it).
    void Init();
    // Front lamps face forward, rear lamps backward.
    void CheckRotation();
    void Lighting(float input);
    void Lighting(float input, float range, float spotAngle);
    void Indicators();
    void Projectors();
    void LensFlare();
    void Trail();
    // Strength loss of 10 per unit of impulse; at or below breakPoint the lamp breaks (dark).
    void OnCollision(float impulse);
    void OnRepair();
    // Authoring set-up: faces the lamp out of the car and resets the emission multipliers.
    void Reset();

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void HeadLightStep(bool low, bool high);
};

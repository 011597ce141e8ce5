// Lamps: what each kind shows for the car's switches and pedals, the fade-in, the indicator
// blink and click, breaking and repair; first on a car whose fields are set by hand, then on
// the driven test car.
#include <gtest/gtest.h>

#include <vector>

#include "VehicleSystemsWorld.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "engine/render/TrailRenderer.h"

using engine::GameObject;
using engine::Vector3;
using Type = TorvaCarControllerLight::LightType;
using Ind = TorvaCarControllerV::IndicatorsOn;
using namespace vehicle_systems_test;

namespace {

class Lamps : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    // A car whose own steps are off: the test writes the fields the lamps read.
    TorvaCarControllerV* HandCar() {
        engine::LogCapture quiet;
        GameObject* go = GameObject::Create("Car");
        auto* car = go->AddComponent<TorvaCarControllerV>();
        car->set_enabled(false);
        return car;
    }
};

struct LampCase {
    const char* what;
    Type type;
    std::vector<Type> others;  // further lamps on the same car
    bool low, high;
    float brake;
    int direction;
    float intensity, range, spotAngle;  // after one frame of 1/50 s; range/angle < 0: not checked
};

// Full intensity 2; one fade step at 50 frames per second covers 0.4 of the way.
TEST_F(Lamps, EachKindFollowsTheSwitchesAndPedals) {
    const LampCase cases[] = {
        {"head, low beam (this lamp is both beams: faded twice)",
         Type::HeadLight,
         {},
         true,
         false,
         0,
         1,
         1.28f,
         50,
         90},
        {"head, all off", Type::HeadLight, {}, false, false, 0, 1, 0.0f, -1, -1},
        {"head, high beam only: no dimming", Type::HeadLight, {}, false, true, 0, 1, 0.8f, 100, 45},
        {"head beside a high-beam lamp",
         Type::HeadLight,
         {Type::HighBeamHeadLight},
         true,
         true,
         0,
         1,
         0.8f,
         50,
         90},
        {"high-beam lamp", Type::HighBeamHeadLight, {}, false, true, 0, 1, 0.8f, 200, 45},
        {"brake pedal at 0.1", Type::BrakeLight, {}, false, false, 0.1f, 1, 0.8f, -1, -1},
        {"brake lamp as tail lamp", Type::BrakeLight, {}, true, false, 0.09f, 1, 0.1f, -1, -1},
        {"brake lamp, tail lamp elsewhere",
         Type::BrakeLight,
         {Type::ParkLight},
         true,
         false,
         0,
         1,
         0.0f,
         -1,
         -1},
        {"brake lamp, lights off", Type::BrakeLight, {}, false, false, 0, 1, 0.0f, -1, -1},
        {"reverse in reverse", Type::ReverseLight, {}, false, false, 0, -1, 0.8f, -1, -1},
        {"reverse driving forward", Type::ReverseLight, {}, true, true, 1, 1, 0.0f, -1, -1},
        {"park lamp", Type::ParkLight, {}, true, false, 0, 1, 0.8f, -1, -1},
        {"external lamp is left alone", Type::External, {}, true, true, 1, -1, 0.0f, -1, -1},
    };
    for (const LampCase& c : cases) {
        SCOPED_TRACE(c.what);
        TorvaCarControllerV* car = HandCar();
        for (Type t : c.others) AddLamp(car->transform(), "Other", t, Vector3(0.3f, 0.6f, 2.0f));
        TorvaCarControllerLight* lamp = AddLamp(car->transform(), "Lamp", c.type, Vector3(0.6f, 0.6f, 2.0f));
        // Taken from the light when it was switched on, which starts dark.
        EXPECT_FLOAT_EQ(lamp->defaultIntensity, 2.0f);
        EXPECT_FLOAT_EQ(lamp->_light->intensity, 0.0f);
        car->lowBeamHeadLightsOn = c.low;
        car->highBeamHeadLightsOn = c.high;
        car->brakeInput = c.brake;
        car->direction = c.direction;
        Frames(1);
        EXPECT_NEAR(lamp->_light->intensity, c.intensity, 1e-5f);
        if (c.range >= 0) {
            EXPECT_FLOAT_EQ(lamp->_light->range, c.range);
            EXPECT_FLOAT_EQ(lamp->_light->spotAngle, c.spotAngle);
        }
    }
}

TEST_F(Lamps, FadesInSwitchesOffAtOnceAndStaysDarkWhenBroken) {
    TorvaCarControllerV* car = HandCar();
    TorvaCarControllerLight* lamp =
        AddLamp(car->transform(), "Park", Type::ParkLight, Vector3(0.6f, 0.6f, 2.0f));
    car->lowBeamHeadLightsOn = true;
    Frames(50);
    EXPECT_NEAR(lamp->_light->intensity, 2.0f, 1e-3f);
    car->lowBeamHeadLightsOn = false;
    Frames(1);
    EXPECT_FLOAT_EQ(lamp->_light->intensity, 0.0f);  // no fade-out

    car->lowBeamHeadLightsOn = true;
    lamp->OnCollision(6.4f);  // 100 - 64 = 36: still above the break point
    EXPECT_FLOAT_EQ(lamp->strength, 36.0f);
    EXPECT_FALSE(lamp->broken);
    Frames(1);
    EXPECT_GT(lamp->_light->intensity, 0.0f);
    lamp->OnCollision(0.1f);  // 35: at the break point
    EXPECT_TRUE(lamp->broken);
    Frames(1);
    EXPECT_FLOAT_EQ(lamp->_light->intensity, 0.0f);
    lamp->OnCollision(9.0f);  // a broken lamp takes no more
    EXPECT_FLOAT_EQ(lamp->strength, 35.0f);
    lamp->OnRepair();
    EXPECT_FALSE(lamp->broken);
    EXPECT_FLOAT_EQ(lamp->strength, 100.0f);
    Frames(1);
    EXPECT_GT(lamp->_light->intensity, 0.0f);

    TorvaCarControllerLight* other =
        AddLamp(car->transform(), "Other", Type::ParkLight, Vector3(-0.6f, 0.6f, 2.0f));
    other->OnCollision(6.5f);  // 100 - 65 = 35
    EXPECT_TRUE(other->broken);
    other->OnCollision(0.0f);
    other->OnRepair();
    other->OnCollision(20.0f);
    EXPECT_FLOAT_EQ(other->strength, 0.0f);  // never below zero
}

TEST_F(Lamps, RearLampsFaceBackwardFrontLampsForward) {
    TorvaCarControllerV* car = HandCar();
    TorvaCarControllerLight* rear =
        AddLamp(car->transform(), "Rear", Type::BrakeLight, Vector3(0.6f, 0.6f, -2.0f));
    TorvaCarControllerLight* front =
        AddLamp(car->transform(), "Front", Type::HeadLight, Vector3(0.6f, 0.6f, 2.0f));
    EXPECT_NEAR(Vector3::Dot(rear->transform()->forward(), Vector3::back()), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Dot(front->transform()->forward(), Vector3::forward()), 1.0f, 1e-4f);
}

// One blink cycle is 1 s of the car's indicator timer: lit for the first half with a click at
// its start, dark for the second; the lamps reset the timer at 1 s.
TEST_F(Lamps, IndicatorsBlinkOnTheirSideAndClick) {
    TorvaCarControllerV* car = HandCar();
    TorvaCarControllerLight* left =
        AddLamp(car->transform(), "IndL", Type::Indicator, Vector3(-0.8f, 0.6f, 2.0f));
    TorvaCarControllerLight* right =
        AddLamp(car->transform(), "IndR", Type::Indicator, Vector3(0.8f, 0.6f, 2.0f));
    TorvaCarControllerLight* middle =
        AddLamp(car->transform(), "IndM", Type::Indicator, Vector3(0.0f, 0.6f, -2.0f));
    ASSERT_TRUE(left->indicatorSound);
    EXPECT_EQ(left->indicatorSound.get(), right->indicatorSound.get());  // one click source per car
    EXPECT_EQ(left->indicatorSound.get(), middle->indicatorSound.get());
    engine::AudioSource* click = left->indicatorSound.get();
    ASSERT_TRUE(click->clip());

    car->indicatorsOn = Ind::Right;
    car->indicatorTimer = 0.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(left->_light->intensity, 0.0f);
    EXPECT_NEAR(right->_light->intensity, 0.8f, 1e-5f);
    EXPECT_NEAR(middle->_light->intensity, 0.8f, 1e-5f);  // on the centre line: blinks for both sides
    EXPECT_TRUE(click->isPlaying());
    EXPECT_EQ(right->indicatorsOn, Ind::Right);

    car->indicatorTimer = 0.5f;  // the dark half starts exactly here
    Frames(1);
    EXPECT_FLOAT_EQ(right->_light->intensity, 0.0f);
    EXPECT_FALSE(click->isPlaying());

    car->indicatorTimer = 1.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(right->_light->intensity, 0.0f);
    EXPECT_FLOAT_EQ(car->indicatorTimer, 0.0f);  // reset in the same frame

    car->indicatorsOn = Ind::Left;
    car->indicatorTimer = 0.2f;  // lit half, but too late for a click
    click->Stop();
    Frames(1);
    EXPECT_GT(left->_light->intensity, 0.0f);
    EXPECT_FLOAT_EQ(right->_light->intensity, 0.0f);
    EXPECT_FALSE(click->isPlaying());

    car->indicatorsOn = Ind::Off;
    car->indicatorTimer = 0.3f;
    Frames(1);
    EXPECT_FLOAT_EQ(left->_light->intensity, 0.0f);
    EXPECT_FLOAT_EQ(car->indicatorTimer, 0.0f);
}

// The lamp's extras: ground projector, trail, material emission and lens flare follow its light.
TEST_F(Lamps, ProjectorTrailEmissionAndFlareFollowTheLight) {
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    ASSERT_TRUE(settings);
    struct Restore {
        TorvaCarSettings* s;
        bool was;
        ~Restore() { s->useLightProjectorForLightingEffect = was; }
    } restore{settings, settings->useLightProjectorForLightingEffect};
    settings->useLightProjectorForLightingEffect = true;

    TorvaCarControllerV* car = HandCar();
    GameObject* go = GameObject::Create("Park");
    go->SetActive(false);
    go->transform()->SetParent(car->transform(), false);
    go->transform()->set_localPosition(Vector3(0.6f, 0.6f, 2.0f));
    auto* light = go->AddComponent<engine::Light>();
    light->intensity = 2.0f;
    light->color = engine::Color(1.0f, 0.5f, 0.25f, 1.0f);
    auto* projector = go->AddComponent<engine::Projector>();
    auto projectorMaterial = std::make_shared<engine::Material>();
    projector->material = projectorMaterial;
    auto* flare = go->AddComponent<engine::LensFlare>();
    GameObject* trailGo = GameObject::Create("Trail");
    trailGo->transform()->SetParent(go->transform(), false);
    auto* trail = trailGo->AddComponent<engine::TrailRenderer>();
    GameObject* lens = GameObject::Create("Lens");
    lens->transform()->SetParent(go->transform(), false);
    auto* lensRenderer = lens->AddComponent<engine::MeshRenderer>();
    lensRenderer->sharedMaterials = {std::make_shared<engine::Material>(),
                                     std::make_shared<engine::Material>()};
    auto* lamp = go->AddComponent<TorvaCarControllerLight>();
    lamp->lightType = Type::ParkLight;
    lamp->useEmissionTexture = true;
    TorvaCarEmission entry;
    entry.lightRenderer = lensRenderer;
    entry.materialIndex = 1;
    entry.multiplier = 2.0f;
    lamp->emission = {entry};
    GameObject* cam = GameObject::Create("Camera");
    lamp->mainCamera = cam->AddComponent<engine::Camera>();
    engine::LogCapture log;
    go->SetActive(true);

    EXPECT_EQ(lamp->projector.get(), projector);
    EXPECT_NE(projector->material.get(), projectorMaterial.get());  // its own copy
    EXPECT_FLOAT_EQ(flare->fadeSpeed, 20.0f);
    EXPECT_FLOAT_EQ(flare->brightness, 0.0f);

    // Camera 4 m to the lamp's side: 90 degrees off its beam.
    cam->transform()->set_position(go->transform()->position() + Vector3(4.0f, 0.0f, 0.0f));
    car->lowBeamHeadLightsOn = true;
    Frames(60);
    float i = light->intensity;
    ASSERT_NEAR(i, 2.0f, 1e-3f);
    EXPECT_TRUE(projector->enabled());
    engine::Color tint = projector->material->color();
    EXPECT_NEAR(tint.r, 1.0f * i / 5.0f, 1e-4f);
    EXPECT_NEAR(tint.g, 0.5f * i / 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(projector->farClipPlane, 10.0f);  // range 10: below 50
    EXPECT_FLOAT_EQ(projector->fieldOfView, 40.0f);
    EXPECT_TRUE(trail->emitting);
    EXPECT_EQ(trail->startColor, light->color);
    std::shared_ptr<engine::Material> glow = lamp->emission[0].material;
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow.get(), lensRenderer->materials()[1].get());
    EXPECT_TRUE(glow->IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(log.CountContaining("Material has no emission color id!"), 1);  // said, and driven anyway
    EXPECT_NEAR(glow->GetColor("_EmissionColor").r, i * 2.0f, 1e-3f);
    EXPECT_NEAR(glow->GetColor("_EmissionColor").a, i * 2.0f, 1e-3f);
    float expectedFlare = (4.0f / 4.0f) * 1.5f * ((300.0f - 3.0f * 90.0f) / 300.0f) / 3.0f;
    EXPECT_NEAR(lamp->finalFlareBrightness, expectedFlare, 1e-3f);
    EXPECT_NEAR(flare->brightness, expectedFlare * i, 1e-2f);

    light->range = 125.0f;  // halfway between 50 and 200
    // In the beam (the lamp carries its projector, so it is tipped down 20 degrees with it).
    EXPECT_NEAR(go->transform()->localEulerAngles().x, 20.0f, 1e-3f);
    cam->transform()->set_position(go->transform()->position() + go->transform()->forward() * 4.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(projector->farClipPlane, 25.0f);
    EXPECT_FLOAT_EQ(projector->fieldOfView, 35.0f);
    EXPECT_NEAR(lamp->finalFlareBrightness, expectedFlare, 1e-3f);  // straight on: the last value stays

    car->lowBeamHeadLightsOn = false;
    Frames(2);
    EXPECT_FALSE(trail->emitting);
    EXPECT_NEAR(glow->GetColor("_EmissionColor").r, 0.0f, 1e-6f);
    light->set_enabled(false);
    Frames(1);
    EXPECT_FALSE(projector->enabled());
}

TEST_F(Lamps, EmissionWithoutRendererSaysSoOnce) {
    TorvaCarControllerV* car = HandCar();
    GameObject* go = GameObject::Create("Park");
    go->SetActive(false);
    go->transform()->SetParent(car->transform(), false);
    go->AddComponent<engine::Light>();
    auto* lamp = go->AddComponent<TorvaCarControllerLight>();
    lamp->useEmissionTexture = true;
    lamp->emission.resize(1);
    engine::LogCapture log;
    go->SetActive(true);
    Frames(10);
    EXPECT_EQ(log.CountContaining("No renderer selected for emission!"), 1);
    EXPECT_FALSE(lamp->emission[0].initialized);
}

// The driven test car: its own frame step writes brake input, reverse and the indicator timer.
TEST_F(Lamps, DrivenCarLampsFollowPedalsSwitchesAndBlinkTimer) {
    vehicle_test::MakeGround("Asphalt", 0, 0, 400, 400, 0, "PhysicMaterials/Asphalt");
    GameObject* tpl = vehicle_test::MakeCarTemplate();
    engine::Transform* t = tpl->transform();
    AddLamp(t, "HeadL", Type::HeadLight, Vector3(-0.6f, 0.6f, 2.1f));
    AddLamp(t, "Brake", Type::BrakeLight, Vector3(-0.6f, 0.6f, -2.1f));
    AddLamp(t, "Reverse", Type::ReverseLight, Vector3(0.3f, 0.6f, -2.1f));
    AddLamp(t, "IndR", Type::Indicator, Vector3(0.8f, 0.6f, 2.1f));
    TorvaCarControllerV* car = vehicle_test::SpawnCar(tpl, Vector3(0, 0.05f, 0));
    auto lamp = [&](const char* n) {
        return car->transform()->Find(n)->GetComponent<TorvaCarControllerLight>();
    };
    auto intensity = [&](const char* n) { return lamp(n)->_light->intensity; };
    vehicle_test::StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(intensity("HeadL"), 0.0f);
    EXPECT_FLOAT_EQ(intensity("Brake"), 0.0f);

    vehicle_test::Drive(car, 0.0f, 1.0f);
    Frames(25);
    EXPECT_NEAR(intensity("Brake"), 2.0f, 1e-3f);
    vehicle_test::Drive(car, 0.0f, 0.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(intensity("Brake"), 0.0f);

    car->lowBeamHeadLightsOn = true;
    Frames(25);
    EXPECT_NEAR(intensity("HeadL"), 2.0f, 1e-3f);
    EXPECT_NEAR(intensity("Brake"), 0.25f, 1e-3f);  // tail lamp
    car->lowBeamHeadLightsOn = false;
    Frames(1);
    EXPECT_FLOAT_EQ(intensity("HeadL"), 0.0f);

    car->direction = -1;  // as the gearbox sets it in reverse; the lamp reads it the same frame
    Frames(1);
    EXPECT_GT(intensity("Reverse"), 0.0f);

    // Hazard lights for 2 s: the car's timer blinks them at 1 Hz, half lit, one click per blink.
    car->indicatorsOn = Ind::All;
    engine::AudioSource* click = lamp("IndR")->indicatorSound.get();
    ASSERT_TRUE(click);
    int lit = 0, clicks = 0;
    bool wasPlaying = false;
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        if (intensity("IndR") > 0.0f) ++lit;
        bool playing = click->isPlaying();
        if (playing && !wasPlaying) ++clicks;
        wasPlaying = playing;
    }
    EXPECT_NEAR(lit, 50, 3);
    EXPECT_EQ(clicks, 2);
}

}  // namespace

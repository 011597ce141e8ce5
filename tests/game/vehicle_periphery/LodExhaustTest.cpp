/*
 * Checks what a car shows and sounds at a distance, how its shadow holder is turned, and when its
 * exhaust smokes and flames. One fixture builds a car with a lamp, sounds and smoke for the
 * level-of-detail component to switch, and its tests move the camera. The other builds a pipe with
 * smoke, flame and light, and its tests write engine values straight into the car. In both, a
 * change takes effect when frames are run, and levels and flame timers carry over from one step to
 * the next.
 */
#include "PeripheryWorld.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerExhaust.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerLight.h"
#include "game/TorvaCarController/Scripts/TorvaCarLOD.h"
#include "game/TorvaCarController/Scripts/TorvaCarShadowRotConst.h"

using engine::GameObject;
using engine::Vector3;

namespace {

// There is no set-up of its own here: a test that needs the camera creates it first and stores it
// in cameraGo, which CameraAt uses without a check, and then calls MakeCar.
class Lod : public periphery::World {
protected:
    // A hand-driven car with a lamp, a sound holder with a source, and a smoke pipe.
    void MakeCar() {
        car = MakeHandCar("Car", {0, 0, 0});
        GameObject* lampGo = GameObject::Create("Lamp");
        // The lamp stays inactive until it hangs under the car and has its light, so that its
        // start-up finds both. Switching it on also creates the sound holder looked up below, so
        // that must come before the lookup.
        lampGo->SetActive(false);
        lampGo->transform()->SetParent(car->transform(), false);
        lampGo->AddComponent<engine::Light>();
        lampGo->AddComponent<TorvaCarControllerLight>();
        lampGo->SetActive(true);
        lamp = lampGo;
        // The lamp's indicator sound has made the car's sound holder already.
        engine::Transform* holder = car->transform()->Find(TorvaCarControllerCore::kAllAudioSources);
        ASSERT_NE(holder, nullptr);
        audio = holder->gameObject();
        GameObject* engineSound = GameObject::Create("Engine Sound");
        engineSound->transform()->SetParent(audio->transform(), false);
        engineSound->AddComponent<engine::AudioSource>();
        smoke = GameObject::Create("Smoke");
        smoke->transform()->SetParent(car->transform(), false);
        smoke->AddComponent<engine::ParticleSystem>();
        // Added last, when the sounds, smoke and lamp it has to sort into groups already exist.
        lod = car->gameObject()->AddComponent<TorvaCarLOD>();
    }
    // The car stands at the origin, so the z coordinate is the distance itself.
    void CameraAt(float distance) { cameraGo->transform()->set_position({0, 0, distance}); }

    TorvaCarControllerV* car = nullptr;
    GameObject* lamp = nullptr;
    GameObject* audio = nullptr;
    GameObject* smoke = nullptr;
    GameObject* cameraGo = nullptr;
    TorvaCarLOD* lod = nullptr;
};

}  // namespace

// A car first seen far away switches its sounds and particles off at once; lamps stay on at
// every level; the bands follow the camera distance.
TEST_F(Lod, DistantCarsSwitchOffSoundsAndParticles) {
    cameraGo = MakeMainCamera({0, 0, 150});
    MakeCar();
    Frames(2);
    ASSERT_TRUE(lod->ready());
    EXPECT_EQ(lod->level, 0);
    EXPECT_FALSE(audio->activeSelf());
    EXPECT_FALSE(smoke->activeSelf());
    EXPECT_TRUE(lamp->activeSelf());

    struct Step {
        float distance;
        int level;
        bool audioOn;
    } steps[] = {{40, 2, true},   {60, 1, true}, {50, 1, true}, {120, 0, false},
                 {250, 0, false}, {30, 2, true}, {250, 2, true}};
    // Each step starts from the level the one before it left. 40 and 30 give level 2, 50 and 60
    // give level 1, and 120 gives level 0. At 250 the previous level stays: 0 after 120, but 2
    // after 30, which is why the sounds are still on in the last step.
    for (Step s : steps) {
        SCOPED_TRACE(s.distance);
        CameraAt(s.distance);
        Frames(1);
        EXPECT_EQ(lod->level, s.level);
        EXPECT_EQ(audio->activeSelf(), s.audioOn);
        EXPECT_EQ(smoke->activeSelf(), s.audioOn);
        EXPECT_TRUE(lamp->activeSelf());
        EXPECT_TRUE(car->gameObject()->activeSelf());
    }
    // No main camera: the last measured distance holds.
    engine::Object::Destroy(cameraGo);
    Frames(2);
    EXPECT_EQ(lod->level, 2);
    EXPECT_FLOAT_EQ(lod->distanceToCamera, 250.0f);
}

TEST_F(Lod, GroupsIgnoreDuplicatesAndNeverHoldTheCarItself) {
    cameraGo = MakeMainCamera({0, 0, 10});
    MakeCar();
    car->gameObject()->AddComponent<engine::ParticleSystem>();  // a system on the car's own object
    Frames(2);
    // Switching a group off deactivates its objects. If the car's own object were in it, the whole
    // car would go inactive along with its lamps and scripts.
    for (const auto& g : lod->lodGroup[1].group) EXPECT_NE(g.get(), car->gameObject());
    size_t n = lod->lodGroup[1].group.size();
    // The smoke is in this group already, so adding it again must leave the size as it was.
    lod->lodGroup[1].Add(smoke);
    EXPECT_EQ(lod->lodGroup[1].group.size(), n);
    // Drops the car to level 0, which switches the group off: the smoke goes, while the car stays
    // active although it carries a particle system too.
    CameraAt(150);
    Frames(1);
    EXPECT_TRUE(car->gameObject()->activeSelf());
    EXPECT_FALSE(smoke->activeSelf());
}

TEST_F(Lod, ShadowPointsDownWithTheHeading) {
    TorvaCarControllerV* c = MakeHandCar();
    GameObject* shadow = GameObject::Create("Shadow");
    shadow->transform()->SetParent(c->transform(), false);
    shadow->AddComponent<TorvaCarShadowRotConst>();
    c->transform()->set_rotation(engine::Quaternion::Euler(0, 30, 180));  // on its roof, heading 30
    Frames(1);
    // A pitch of 90 turns the forward axis straight down; the heading of 30 is kept and the roll
    // of 180 dropped.
    engine::Quaternion want = engine::Quaternion::Euler(90, 30, 0);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored. 0.9999 allows about 1.6 degrees of error, the 0.999 below about 5.
    EXPECT_GT(std::abs(engine::Quaternion::Dot(shadow->transform()->rotation(), want)), 0.9999f);
    c->transform()->set_rotation(engine::Quaternion::Euler(15, -60, 10));
    Frames(1);
    want = engine::Quaternion::Euler(90, -60, 0);
    EXPECT_GT(std::abs(engine::Quaternion::Dot(shadow->transform()->rotation(), want)), 0.999f);
}

namespace {

class Exhaust : public periphery::World {
protected:
    // The pipe is inactive while its parts are put together, so the exhaust component has its
    // flame reference when it starts. The engine must be running and exhaust flames enabled on the
    // car, or the flame tests would have nothing to see.
    void SetUp() override {
        World::SetUp();
        car = MakeHandCar();
        GameObject* pipe = GameObject::Create("Exhaust");
        pipe->SetActive(false);
        pipe->transform()->SetParent(car->transform(), false);
        smoke = pipe->AddComponent<engine::ParticleSystem>();
        GameObject* flameGo = GameObject::Create("Flame");
        flameGo->transform()->SetParent(pipe->transform(), false);
        flame = flameGo->AddComponent<engine::ParticleSystem>();
        light = flameGo->AddComponent<engine::Light>();
        exhaust = pipe->AddComponent<TorvaCarControllerExhaust>();
        exhaust->flame = flame;
        pipe->SetActive(true);
        car->engineRunning = true;
        car->useExhaustFlame = true;
        Frames(1);
    }
    // The values stay on the car until the next call. Boost and speed left out go back to 0, so a
    // call without them also ends an earlier boost.
    void Car(float rpm, float throttle, float boost = 0.0f, float speed = 0.0f) {
        car->engineRPM = rpm;
        car->throttleInput = throttle;
        car->boostInput = boost;
        car->speed = speed;
    }
    TorvaCarControllerV* car = nullptr;
    engine::ParticleSystem* smoke = nullptr;
    engine::ParticleSystem* flame = nullptr;
    engine::Light* light = nullptr;
    TorvaCarControllerExhaust* exhaust = nullptr;
};

}  // namespace

TEST_F(Exhaust, LiftOffFlameBurnsHalfASecondThenWaitsForThrottle) {
    Car(5200, 0.0f);
    int burning = 0;
    // 60 frames are 1.2 s, more than twice the burning time, so the count shows that the flame
    // stops by itself while the throttle is still up and does not relight.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        if (flame->emission.enabled) ++burning;
    }
    EXPECT_GE(burning, 25);  // 0.5 s of burning at 0.02 s a frame (plus the frame that crosses)
    EXPECT_LE(burning, 27);
    EXPECT_FALSE(flame->emission.enabled);
    EXPECT_FLOAT_EQ(light->intensity, 0.0f);
    // Throttle exactly 0.25 resets the timer and still counts as lifted off.
    Car(5200, 0.25f);
    Frames(1);
    EXPECT_TRUE(flame->emission.enabled);
    EXPECT_EQ(flame->main.startColor, exhaust->flameColor);

    // The lift-off flame needs 5000 to 5500 rpm, both ends included: 4999 and 5501 stay dark.
    // Boost needs 0.75, where 0.74 is not enough, and then burns even at full throttle and 3000
    // rpm.
    struct Case {
        float rpm, throttle, boost;
        bool burns;
    } cases[] = {{4999, 0, 0, false},   {5501, 0, 0, false},       {5000, 0, 0, true},
                 {5500, 0.1f, 0, true}, {3000, 1.0f, 0.75f, true}, {7000, 0.0f, 0.74f, false}};
    for (Case c : cases) {
        SCOPED_TRACE(c.rpm);
        // Without this frame at full throttle, burning time from one case would count against the
        // next.
        Car(c.rpm, 1.0f);
        Frames(1);  // throttle clears the lift-off timer
        Car(c.rpm, c.throttle, c.boost);
        Frames(1);
        EXPECT_EQ(flame->emission.enabled, c.burns);
    }
    // Boost: blue, at any rpm and for as long as it is held.
    Car(2000, 1.0f, 0.75f);
    // 100 frames are 2 s, four times as long as a lift-off flame lasts.
    Frames(100);
    EXPECT_TRUE(flame->emission.enabled);
    EXPECT_EQ(flame->main.startColor, exhaust->boostFlameColor);
    EXPECT_EQ(light->color, exhaust->boostFlameColor);
    EXPECT_GT(light->intensity, 0.0f);
}

TEST_F(Exhaust, SmokeFollowsSpeedThrottleAndEngine) {
    // Just under the speed limit of 20 and with enough throttle, the smoke is thick at 20
    // particles a second. At a throttle of 0.2 it thins to 5, and at a speed of exactly 20 it
    // stops.
    Car(1000, 0.36f, 0.0f, 19.9f);
    Frames(1);
    EXPECT_TRUE(smoke->emission.enabled);
    EXPECT_FLOAT_EQ(smoke->emission.rateOverTime.constant(), 20.0f);
    EXPECT_FLOAT_EQ(smoke->main.startSize.constant(), 4.0f);
    EXPECT_FLOAT_EQ(smoke->main.startSpeed.constant(), 1.0f);
    Car(1000, 0.2f, 0.0f, 5.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(smoke->emission.rateOverTime.constant(), 5.0f);
    Car(1000, 0.2f, 0.0f, 20.0f);
    Frames(1);
    EXPECT_FALSE(smoke->emission.enabled);
    // Engine off: neither smoke nor flame, even in preview.
    exhaust->previewFlames = true;
    car->engineRunning = false;
    // These values would light the flame by lift-off and by boost as well, so the stopped engine
    // is shown to overrule them along with the preview.
    Car(5200, 0.0f, 1.0f, 0.0f);
    Frames(1);
    EXPECT_FALSE(smoke->emission.enabled);
    EXPECT_FALSE(flame->emission.enabled);
    car->engineRunning = true;
    // Low rpm, full throttle and no boost rule out the other causes of a flame.
    Car(1000, 1.0f);
    Frames(1);
    EXPECT_TRUE(flame->emission.enabled);  // the preview burns on
}

TEST_F(Exhaust, ParticleEffectsSwitchedOffRemoveThePipe) {
    TorvaCarSettings::instance->dontUseAnyParticleEffects = true;
    GameObject* pipe = GameObject::Create("Second Pipe");
    pipe->AddComponent<engine::ParticleSystem>();
    pipe->AddComponent<TorvaCarControllerExhaust>();
    // This reference does not keep the pipe alive; it turns false once the object is destroyed,
    // which is how the test sees the removal.
    engine::Ref<GameObject> keep(pipe);
    Frames(2);
    EXPECT_FALSE(keep);
}

// The car's driving assists and power extras (steering limiter, steer, traction and angular-drag
// helpers, stability check, turbo, nitrous, fuel, engine heat), its sounds, what it does when
// its body touches something, and the small commands an input manager may send it.
#include <cmath>
#include <string>

#include "engine/core/Instantiate.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/WheelCollider.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarTruckTrailer.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using Wheel = TorvaCarControllerWheelCollider;

namespace {

constexpr float kRad2Deg = 57.29578f;

// Null when no settings asset is loaded; the sources are then created without a mixer group.
std::shared_ptr<engine::AudioMixerGroup> Mixer() {
    TorvaCarSettings* s = TorvaCarSettings::Instance();
    return s ? s->audioMixer : nullptr;
}

template <class Clips>
std::shared_ptr<engine::AudioClip> RandomClip(const Clips& clips) {
    // An empty list gives null, so callers must check the result. The index below stays valid only
    // because the integer Range leaves out its upper bound.
    if (clips.empty()) return nullptr;
    return clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
}

// A missing wheel or collider reads as 0, the same as wheels pointing straight ahead.
float SteerAngleOf(const engine::Ref<Wheel>& w) {
    engine::WheelCollider* c = w ? w->wheelCollider() : nullptr;
    return c ? c->steerAngle : 0.0f;
}

// The other side of a report: its body, else its object.
int ContactKey(const engine::Collision& c) {
    // The body comes first so that all colliders of one rigid body share a key, whichever of them
    // was hit. A report with neither body, object nor collider falls back to 0, and such reports
    // share one record.
    if (c.rigidbody) return c.rigidbody->GetInstanceID();
    if (c.gameObject) return c.gameObject->GetInstanceID();
    return c.collider ? c.collider->GetInstanceID() : 0;
}

void StartIfIdle(engine::AudioSource* s, bool onlyWhenActive) {
    if (!s || s->isPlaying()) return;
    if (onlyWhenActive && !s->gameObject()->activeInHierarchy()) return;
    if (!s->isActiveAndEnabled()) return;  // a disabled source cannot play; don't ask every step
    s->Play();
}

}  // namespace

// ---- steering limiter and counter-steering --------------------------------------------------------

void TorvaCarControllerV::SteeringAssistance() {
    // Below 5 km/h the slip values do not limit the steering, and steerInput stays as the input
    // step left it.
    if (speed < 5.0f) return;
    float sum = 0.0f;
    int count = 0;
    for (const auto& w : allWheelColliders()) {
        if (!w) continue;
        sum += w->wheelSlipAmountSideways;
        ++count;
    }
    // The mean keeps its sign: wheels sliding to opposite sides cancel out. No wheels at all
    // counts as no slip.
    float m = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    if (useSteeringLimiter) {
        // The more the car slides, the less steering is left. A mean slip of 0.3 gives a limit of
        // 0.7, so full lock becomes 0.7. From a slip of 1 upwards the driver's input is replaced:
        // a mean of 1.5 gives a limit of -0.5 and a steerInput of 0.5, on the side given by the
        // sign of the slip.
        float limit = Mathf::Clamp(1.0f - Mathf::Abs(m), -1.0f, 1.0f);
        if (limit > 0.0f)
            steerInput = Mathf::Clamp(steerInput, -limit, limit);
        else
            steerInput = -Mathf::Sign(m) * limit;
    }
    // Kept in its own field rather than added to steerInput, so the limiter above does not cut it.
    if (useCounterSteering) counterSteerInput = counterSteeringFactor * driftAngle;
}

// ---- physics-step helpers ---------------------------------------------------------------------------

void TorvaCarControllerV::SteerHelper() {
    // Nudges the car's yaw and its direction of travel towards where the front wheels point. It
    // compares two child transforms, one turned by the steering angle and one by the smoothed yaw
    // rate, and then acts on the rigid body directly.
    if (!isGrounded) return;
    engine::Rigidbody* body = rigid();
    if (!body) return;
    // The two markers are made on the first grounded call, or again if one has been destroyed.
    // That call ends here, so the helper starts to act on the following step.
    if (!steeringDirection || !velocityDirection) {
        auto marker = [&](const char* name, Vector3 local) {
            engine::GameObject* go = engine::GameObject::Create(name);
            go->transform()->SetParent(transform(), false);
            go->transform()->set_localPosition(local);
            go->transform()->set_localRotation(Quaternion::identity());
            go->transform()->set_localScale(Vector3(0.1f, 0.1f, 3.0f));
            return go->transform();
        };
        if (!steeringDirection) steeringDirection = marker("Steering Direction", Vector3(1.0f, 2.0f, 0.0f));
        if (!velocityDirection) velocityDirection = marker("Velocity Direction", Vector3(-1.0f, 2.0f, 0.0f));
        return;
    }
    // A hit point of exactly zero is taken as no contact. One such wheel, or one without a
    // collider, ends the step, so the forces below need all wheels on the ground. oldRotation is
    // not refreshed on this path.
    for (const auto& w : allWheelColliders()) {
        engine::WheelCollider* c = w ? w->wheelCollider() : nullptr;
        engine::WheelHit hit;
        if (c) c->GetGroundHit(hit);
        if (hit.point == Vector3::zero()) return;
    }

    float dt = engine::Time::fixedDeltaTime();
    float forward = ForwardSpeed();
    // The yaw rate in degrees per second, with its sign turned round when the car rolls backwards
    // and faded out below 1 m/s. At 0.5 rad/s and 10 m/s it is about 28.6, and a third of that,
    // about 9.5 degrees, becomes the marker's target.
    velocityAngle = body->angularVelocity().y * Mathf::Clamp(forward, -1.0f, 1.0f) * kRad2Deg;
    Quaternion velocityTarget =
        Quaternion::AngleAxis(Mathf::Clamp(velocityAngle / 3.0f, -45.0f, 45.0f), Vector3::up());
    // Smoothing covers dt * 20 of the remaining gap per step, 0.4 with a step of 0.02 s. The cap
    // at 1 keeps long steps from passing the target.
    velocityDirection->set_localRotation(
        Quaternion::Lerp(velocityDirection->localRotation(), velocityTarget, Mathf::Min(dt * 20.0f, 1.0f)));
    steeringDirection->set_localRotation(
        Quaternion::AngleAxis(SteerAngleOf(FrontLeftWheelCollider), Vector3::up()));

    Quaternion s = steeringDirection->localRotation();
    Quaternion v = velocityDirection->localRotation();
    // Angle gives only a size. Both markers turn about the up axis, so comparing their y
    // components tells which one points further to the right; the difference is positive when the
    // steering does.
    float a = Quaternion::Angle(s, v);
    if (!(s.y > v.y)) a = -a;
    // VelocityChange ignores the mass, so the strength means the same for light and heavy cars.
    // With a strength of 0.1, a difference of 20 degrees and 10 m/s or more, each step adds 0.1 *
    // 20 * 10 / 1000 = 0.02 rad/s. The sign of the forward speed reverses the torque in reverse
    // gear.
    body->AddRelativeTorque(
        Vector3::up() * (steerHelperAngularVelStrength * a * Mathf::Clamp(forward, -10.0f, 10.0f) / 1000.0f),
        engine::ForceMode::VelocityChange);

    float yaw = transform()->eulerAngles().y;
    // A jump of 10 degrees or more is not treated as steering. This covers the wrap of the
    // heading, where 359 to 1 reads as -358, and large turns made during steps that returned
    // early.
    if (Mathf::Abs(oldRotation - yaw) < 10.0f) {
        // The velocity follows half the heading change times the strength: a turn of 2 degrees at
        // 0.1 rotates it by 0.1 degrees. Its length does not change.
        float turn = (yaw - oldRotation) * steerHelperLinearVelStrength * 0.5f;
        body->set_velocity(Quaternion::AngleAxis(turn, Vector3::up()) * body->velocity());
    }
    // Stored even when the jump was rejected, otherwise one large jump would keep blocking the
    // correction.
    oldRotation = yaw;
}

// Lowers the sideways grip of the front wheels while the driver steers into a slide, which softens
// the snap back. It writes a stiffness factor on each front wheel and applies no force itself.
void TorvaCarControllerV::TractionHelper() {
    if (!isGrounded) return;
    engine::Rigidbody* body = rigid();
    if (!body) return;
    Vector3 up = transform()->up();
    // Movement along the car's up axis is removed first, so bouncing on the springs does not count
    // as sliding.
    Vector3 v = Vector3::ProjectOnPlane(body->velocity(), up).normalized();
    // Rounding can take the product of unit vectors a hair past 1.
    float s = Mathf::Clamp(Vector3::Dot(Vector3::Cross(transform()->forward(), v), up), -1.0f, 1.0f);
    // In radians, negative when the car moves to the right of its nose. The arcsine keeps it
    // within a quarter turn to either side.
    angle = -Mathf::Asin(s);
    angularVelo = body->angularVelocity().y;
    for (const auto* ref : {&FrontLeftWheelCollider, &FrontRightWheelCollider}) {
        Wheel* w = ref->get();
        if (!w) continue;
        // Opposite signs mean that the wheels point to the side the car is sliding towards. Grip
        // then falls with the yaw rate: a strength of 0.1 at 2 rad/s gives 0.8. In the other case
        // it goes back to 1, so a reduced value does not outlast the slide.
        w->tractionHelpedSidewaysStiffness =
            angle * SteerAngleOf(*ref) < 0.0f
                ? 1.0f - Mathf::Clamp01(tractionHelperStrength * Mathf::Abs(angularVelo))
                : 1.0f;
    }
}

void TorvaCarControllerV::AngularDragHelper() {
    // Overwrites the body's angular drag on each call, so a value set elsewhere does not last
    // while this helper runs. At 240 km/h with a strength of 0.1 the result is 0.24; the clamp
    // limits it to 10.
    if (engine::Rigidbody* body = rigid())
        body->angularDrag = Mathf::Clamp01(speed * angularDragHelperStrength / 1000.0f) * 10.0f;
}

// Only judges the slide and sets the flags; no brake is applied here.
void TorvaCarControllerV::ESPCheck(float /*flSteerAngle*/) {
    // The values are cleared rather than left alone, so that readers of the flags do not see the
    // last state from before the system broke.
    if (ESPBroken) {
        ESPAct = false;
        frontSlip = 0.0f;
        rearSlip = 0.0f;
        underSteering = false;
        overSteering = false;
        return;
    }
    auto slip = [](const engine::Ref<Wheel>& w) { return w ? w->wheelSlipAmountSideways : 0.0f; };
    // The two wheels of an axle are summed with their signs, so the threshold applies to the pair:
    // 0.3 and 0.25 make 0.55 and pass a threshold of 0.5, while 0.3 and -0.3 cancel out.
    frontSlip = slip(FrontLeftWheelCollider) + slip(FrontRightWheelCollider);
    rearSlip = slip(RearLeftWheelCollider) + slip(RearRightWheelCollider);
    underSteering = Mathf::Abs(frontSlip) >= ESPThreshold;
    overSteering = Mathf::Abs(rearSlip) >= ESPThreshold;
    ESPAct = underSteering || overSteering;
}

// ---- turbo, nitrous, fuel, heat ---------------------------------------------------------------------

void TorvaCarControllerV::PlayBlowOff() {
    if (!blowSound)
        blowSound = NewAudioSource(Mixer(), gameObject(), exhaustSoundPosition, "NOS Blow", 1.0f, 10.0f, 0.5f,
                                   nullptr, false, false, false);
    auto clip = RandomClip(blowClip());
    if (!clip || !blowSound) return;  // no blow-off clips: silence rather than a bad index
    // The source is created without a clip, so one has to be set before each Play.
    blowSound->set_clip(clip);
    blowSound->Play();
}

// Builds up a boost value from 0 to 30 out of throttle and engine speed, and drives the turbo
// loop's volume and pitch from it. The source is made here when it is missing, which lets useTurbo
// be switched on after creation.
void TorvaCarControllerV::Turbo() {
    if (!useTurbo) return;
    if (!turboSound) {
        turboSound = NewAudioSource(Mixer(), gameObject(), turboSoundPosition, "Turbo Sound AudioSource",
                                    0.1f, 0.5f, 0.0f, turboClip(), true, true, false);
        NewHighPassFilter(turboSound.get(), 10000.0f, 10);
    }
    // A car fitted with a turbo after creation has no blow-off source yet.
    if (!blowSound)
        blowSound = NewAudioSource(Mixer(), gameObject(), exhaustSoundPosition, "NOS Blow", 1.0f, 10.0f, 0.5f,
                                   nullptr, false, false, false);
    float dt = engine::Time::fixedDeltaTime();
    float rpmShare = maxEngineRPM != 0.0f ? engineRPM / maxEngineRPM : 0.0f;
    // The tenth power keeps the boost low until throttle or revs are near their top: a throttle of
    // 0.8 adds about 3.2, 0.9 about 10.5 and 1.0 the full 30. The two shares are added and then
    // capped at 30.
    float target = Mathf::Clamp(
        Mathf::Pow(throttleInput, 10.0f) * 30.0f + Mathf::Pow(rpmShare, 10.0f) * 30.0f, 0.0f, 30.0f);
    // A value that is not finite would stay in turboBoost for good, since each step builds on the
    // one before.
    if (!std::isfinite(target)) target = 0.0f;
    turboBoost += (target - turboBoost) * Mathf::Clamp01(dt * 10.0f);

    engine::AudioSource* s = turboSound.get();
    if (!s) return;
    // The volume follows the boost at half its rate, so volume * 30 is a delayed copy of it. A
    // boost below that copy is falling, and from 25 upwards this means the throttle was just
    // lifted: a boost of 26 against a volume of 0.9 (27) fires. The test has to come before the
    // volume is updated below.
    if (turboBoost >= 25.0f && turboBoost < s->volume() * 30.0f && blowSound && !blowSound->isPlaying())
        PlayBlowOff();
    s->set_volume(s->volume() + (turboBoost / 30.0f - s->volume()) * Mathf::Clamp01(dt * 5.0f));
    float p = Mathf::Clamp(s->pitch(), 2.0f, 3.0f);
    s->set_pitch(p + (turboBoost / 30.0f * 2.0f - p) * Mathf::Clamp01(dt * 5.0f));
}

// Drains the nitrous while boost and throttle are both pressed, and refills it after a pause. The
// running loop sound also serves as the sign that nitrous was in use on the step before.
void TorvaCarControllerV::NOS() {
    if (!useNOS) return;
    // The loop waits for the nitrous to be used: started at once it would stop at the first
    // step without boost and fire a blow-off as the car appears.
    if (!NOSSound)
        NOSSound = NewAudioSource(Mixer(), gameObject(), exhaustSoundPosition, "NOS Sound AudioSource", 5.0f,
                                  10.0f, 0.5f, NOSClip(), true, false, false);
    if (!blowSound)
        blowSound = NewAudioSource(Mixer(), gameObject(), exhaustSoundPosition, "NOS Blow", 1.0f, 10.0f, 0.5f,
                                   nullptr, false, false, false);
    float dt = engine::Time::fixedDeltaTime();
    // The last 5 units cannot be used. With the defaults a full tank of 100 lasts (100 - 5) / 25 =
    // 3.8 seconds.
    if (boostInput >= 0.8f && throttleInput >= 0.8f && NoS > 5.0f) {
        NoS -= NoSConsumption * dt;
        // This field counts the seconds since the last use, so the refill below waits until more
        // than 3 seconds have passed without boost.
        NoSRegenerateTime = 0.0f;
        if (NOSSound && !NOSSound->isPlaying()) NOSSound->Play();
        return;
    }
    // Refilling runs at two thirds of the consumption rate, about 16.7 units per second with the
    // default of 25.
    if (NoS < NosMaxAmount && NoSRegenerateTime > 3.0f) NoS += NoSConsumption / 1.5f * dt;
    NoSRegenerateTime += dt;
    // Reached when the driver lets go or the tank runs down to 5. Stopping the loop makes this
    // test fail on the next step, so each burst ends in a single blow-off.
    if (NOSSound && NOSSound->isPlaying()) {
        NOSSound->Stop();
        PlayBlowOff();
    }
}

void TorvaCarControllerV::Fuel() {
    // At 5000 rpm and a rate of 0.1 this takes 0.05 units per second, so a tank of 62 lasts about
    // 1240 seconds.
    fuelTank -= engineRPM / 10000.0f * fuelConsumptionRate * engine::Time::fixedDeltaTime();
    if (fuelTank < 0.0f) fuelTank = 0.0f;
    // fuelTank is a public field, so a value written from outside may exceed the capacity.
    if (fuelTank > fuelTankCapacity) fuelTank = fuelTankCapacity;
    // An empty tank cuts the fuel input on each step, overriding what was set earlier in the same
    // step.
    if (fuelTank <= 0.0f) fuelInput = 0.0f;
}

void TorvaCarControllerV::EngineHeat() {
    float dt = engine::Time::fixedDeltaTime();
    // Heating grows with engine speed: 7000 rpm at a rate of 1 adds 0.7 per second. The constant
    // loss below takes 0.1 of that, so the engine warms by 0.6 per second.
    engineHeat += engineRPM / 10000.0f * engineHeatRate * dt;
    // The strong cooling works only above the threshold. At 7000 rpm it turns the gain of 0.6 into
    // a loss of 0.4 per second, so the temperature hovers around the threshold instead of climbing
    // to the cap.
    if (engineHeat > engineCoolingWaterThreshold) engineHeat -= engineCoolRate * dt;
    engineHeat -= engineCoolRate / 10.0f * dt;
    engineHeat = Mathf::Clamp(engineHeat, 15.0f, 120.0f);
}

// ---- sounds -------------------------------------------------------------------------------------------

void TorvaCarControllerV::CreateAudioSources() {
    auto mixer = Mixer();
    engine::GameObject* go = gameObject();
    bool two = audioType == AudioType::TwoSource, three = audioType == AudioType::ThreeSource;
    // Engine layers start at once with zero volume; EngineSounds then sets their volume and pitch.
    auto layer = [&](const char* name, float maxDistance, std::shared_ptr<engine::AudioClip> clip) {
        return NewAudioSource(mixer, go, engineSoundPosition, name, 5.0f, maxDistance, 0.0f, std::move(clip),
                              true, true, false);
    };
    // An off-throttle layer made from the on-throttle clip is the same recording, muffled.
    auto offLayer = [&](const char* name, float maxDistance, const std::shared_ptr<engine::AudioClip>& onClip,
                        const std::shared_ptr<engine::AudioClip>& offClip) {
        engine::AudioSource* s = layer(name, maxDistance, autoCreateEngineOffSounds ? onClip : offClip);
        if (autoCreateEngineOffSounds) NewLowPassFilter(s, 3000.0f);
        return s;
    };
    if (audioType != AudioType::Off) {
        engineSoundHigh = layer("Engine Sound High AudioSource", 50.0f, engineClipHigh);
        if (three) engineSoundMed = layer("Engine Sound Medium AudioSource", 50.0f, engineClipMed);
        if (two || three) engineSoundLow = layer("Engine Sound Low AudioSource", 25.0f, engineClipLow);
        engineSoundHighOff =
            offLayer("Engine Sound High Off AudioSource", 50.0f, engineClipHigh, engineClipHighOff);
        if (three)
            engineSoundMedOff =
                offLayer("Engine Sound Medium Off AudioSource", 50.0f, engineClipMed, engineClipMedOff);
        if (two || three)
            engineSoundLowOff =
                offLayer("Engine Sound Low Off AudioSource", 25.0f, engineClipLow, engineClipLowOff);
    }
    // Made for each audioType, unlike the other engine layers. With Off, EngineSounds returns
    // before it touches this source.
    engineSoundIdle = layer("Engine Sound Idle AudioSource", 25.0f, engineClipIdle);
    reversingSound = NewAudioSource(mixer, go, gearSoundPosition, "Reverse Sound AudioSource", 10.0f, 50.0f,
                                    0.0f, reversingClip(), true, false, false);
    // Wind and brake loop from the start: the frame step only sets their volumes.
    windSound = NewAudioSource(mixer, go, windSoundPosition, "Wind Sound AudioSource", 1.0f, 10.0f, 0.0f,
                               windClip(), true, true, false);
    brakeSound = NewAudioSource(mixer, go, "Brake Sound AudioSource", 1.0f, 10.0f, 0.0f, brakeClip(), true,
                                true, false);
    // Nitrous and turbo sources are made only for cars fitted with them at creation. NOS and Turbo
    // make the missing ones later.
    if (useNOS)
        NOSSound = NewAudioSource(mixer, go, exhaustSoundPosition, "NOS Sound AudioSource", 5.0f, 10.0f, 0.5f,
                                  NOSClip(), true, false, false);
    if (useNOS || useTurbo)
        blowSound = NewAudioSource(mixer, go, exhaustSoundPosition, "NOS Blow", 1.0f, 10.0f, 0.5f, nullptr,
                                   false, false, false);
    if (useTurbo) {
        turboSound = NewAudioSource(mixer, go, turboSoundPosition, "Turbo Sound AudioSource", 0.1f, 0.5f,
                                    0.0f, turboClip(), true, true, false);
        NewHighPassFilter(turboSound.get(), 10000.0f, 10);
    }
}

// Mixes the engine layers in two steps: engine speed sets how loud the high, medium and low
// recordings are, then the throttle splits each between its on and off version. All layers share
// one pitch, so they stay in tune with each other.
void TorvaCarControllerV::EngineSounds() {
    if (audioType == AudioType::Off) return;
    float red = maxEngineRPM;
    float r = red != 0.0f ? engineRPM / red : 0.0f;
    float R = Mathf::Clamp01(r);
    float t = Mathf::Clamp01(throttleInput);
    float o = 1.0f - t;
    float V = maxEngineSoundVolume;

    float lowWeight, medWeight;
    // In the lower half of the rev range both weights rise to 1. The medium one starts at -0.5 and
    // is clamped later, so it stays silent up to a sixth of the red line, about 1167 of 7000 rpm.
    // In the upper half they fall, reaching 0.25 and 0.5 at the red line and making room for the
    // high layer.
    if (engineRPM < red * 0.5f) {
        float x = red != 0.0f ? engineRPM / (red * 0.5f) : 0.0f;
        lowWeight = Mathf::Lerp(0.0f, 1.0f, Mathf::Clamp01(x));
        medWeight = Mathf::Lerp(-0.5f, 1.0f, Mathf::Clamp01(x));
    } else {
        lowWeight = Mathf::Lerp(1.0f, 0.25f, R);
        medWeight = Mathf::Lerp(1.0f, 0.5f, R);
    }
    // Silent up to half the red line, then rising evenly to full volume: 5250 of 7000 rpm gives
    // half.
    float h = Mathf::Clamp01(2.0f * R - 1.0f) * V;
    float m = V * Mathf::Clamp01(medWeight);
    float l = V * Mathf::Clamp01(lowWeight);
    // The pitch drops to 0 with the engine off. Half revs with the default limits give 1.25.
    float p = engineRunning ? Mathf::Lerp(minEngineSoundPitch, maxEngineSoundPitch, R) : 0.0f;

    auto set = [p](engine::Ref<engine::AudioSource>& s, float volume) {
        if (!s) return;
        s->set_volume(volume);
        s->set_pitch(p);
    };
    if (engineSoundIdle)
        set(engineSoundIdle, Mathf::Lerp(engineRunning ? idleEngineSoundVolume : 0.0f, 0.0f, R));

    // The shares t and o add up to 1, so lifting the throttle moves loudness from the on layers to
    // the off layers: a throttle of 0.7 plays them at 70 and 30 percent.
    switch (audioType) {
        case AudioType::ThreeSource:
            set(engineSoundHigh, h * t);
            set(engineSoundMed, m * t);
            set(engineSoundLow, l * t);
            set(engineSoundHighOff, h * o);
            set(engineSoundMedOff, m * o);
            set(engineSoundLowOff, l * o);
            StartIfIdle(engineSoundLow.get(), true);
            StartIfIdle(engineSoundMed.get(), true);
            StartIfIdle(engineSoundHigh.get(), true);
            StartIfIdle(engineSoundIdle.get(), true);
            break;
        case AudioType::TwoSource:
            set(engineSoundHigh, h * t);
            set(engineSoundLow, l * t);
            set(engineSoundHighOff, h * o);
            set(engineSoundLowOff, l * o);
            StartIfIdle(engineSoundLow.get(), false);
            StartIfIdle(engineSoundHigh.get(), false);
            StartIfIdle(engineSoundIdle.get(), false);
            break;
        // With a single recording there is nothing to blend by engine speed, so only the throttle
        // sets the volume and the revs are heard through the pitch.
        case AudioType::OneSource:
            set(engineSoundHigh, V * t);
            set(engineSoundHighOff, V * o);
            StartIfIdle(engineSoundHigh.get(), false);
            StartIfIdle(engineSoundIdle.get(), false);
            break;
        // Already handled by the return at the top; listed so that the switch names each value.
        case AudioType::Off:
            break;
    }
}

void TorvaCarControllerV::ReversingSound() {
    engine::AudioSource* s = reversingSound.get();
    if (!s) return;
    if (direction == -1) {
        if (!s->isPlaying() && s->isActiveAndEnabled()) s->Play();
        // Volume and pitch follow the speed as a share of the first gear's top speed: 20 km/h
        // against 40 gives 0.5 for both. An empty gear table is handled like a first gear without
        // a top speed.
        float first = gears.empty() ? 0.0f : static_cast<float>(gears[0].maxSpeed);
        // A first gear without a top speed (a tiny car top speed) counts as reached at once.
        float v = first > 0.0f ? Mathf::Clamp01(speed / first) : (speed > 0.0f ? 1.0f : 0.0f);
        s->set_volume(v);
        s->set_pitch(v);
    } else {
        if (s->isPlaying()) s->Stop();
        // Set to zero as well as stopped, so that the next reverse does not begin with the old
        // loudness.
        s->set_volume(0.0f);
        s->set_pitch(0.0f);
    }
}

void TorvaCarControllerV::WindAndBrakeSounds() {
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (!settings) return;
    if (windSound) {
        // Wind grows evenly up to 300 km/h, so 150 km/h gives half the configured maximum.
        windSound->set_volume(Mathf::Clamp01(speed / 300.0f) * settings->maxWindSoundVolume);
        // A new random pitch on each call makes the wind flutter instead of holding one note.
        windSound->set_pitch(engine::Random::Range(0.9f, 1.0f));
    }
    if (brakeSound) {
        float volume = 0.0f;
        if (direction == 1) {
            engine::WheelCollider* fl =
                FrontLeftWheelCollider ? FrontLeftWheelCollider->wheelCollider() : nullptr;
            engine::WheelCollider* fr =
                FrontRightWheelCollider ? FrontRightWheelCollider->wheelCollider() : nullptr;
            float torque = (fl ? fl->brakeTorque : 0.0f) + (fr ? fr->brakeTorque : 0.0f);
            // The share of the front axle's full braking, which is twice the car's own
            // brakeTorque: 1000 on each wheel against 2000 gives 0.5. A car without brake torque
            // would otherwise divide by zero.
            float pressed = brakeTorque > 0.0f ? Mathf::Clamp01(torque / (brakeTorque * 2.0f)) : 0.0f;
            // Brakes are heard only while the front-left wheel turns, with full effect from 50
            // rpm. At 25 rpm a braking share of 0.5 gives a quarter of the maximum; a locked or
            // standing wheel is silent.
            float rolling = Mathf::Clamp01((fl ? fl->rpm() : 0.0f) / 50.0f);
            volume = settings->maxBrakeSoundVolume * Mathf::Clamp01(pressed * rolling);
        }
        brakeSound->set_volume(volume);
    }
}

// ---- contacts ---------------------------------------------------------------------------------------

bool TorvaCarControllerV::FirstReportThisStep(const engine::Collision& collision, bool entering) {
    int key = ContactKey(collision);
    float now = engine::Time::fixedTime();
    // One and a half steps lets a record from the step before survive rounding, while one that is
    // two steps old is dropped.
    float stale = now - engine::Time::fixedDeltaTime() * 1.5f;
    // Every touching pair reports each step, so a record not heard of since the step before
    // belongs to a contact whose end was never reported (a collider that left the world).
    for (auto it = touching_.begin(); it != touching_.end();) {
        if (it->second.lastStep < stale)
            it = touching_.erase(it);
        else
            ++it;
    }
    // Creates the record when the body is new, with no pairs and a step time that matches no real
    // step.
    TouchRecord& rec = touching_[key];
    bool fresh = rec.pairs == 0;
    // A stay report can arrive for a body without a record, for instance after the clean-up above.
    // It then counts as one pair, so that the later exit has something to take away.
    if (entering || fresh) ++rec.pairs;
    bool first = rec.lastStep != now;
    // Entering marks the step too, so a stay report for the same body in this step is not handled
    // a second time.
    rec.lastStep = now;
    if (entering) return fresh;  // a further pair against a body already touched begins nothing
    return first;
}

// Makes up to maximumContactSparkle idle copies of the template. The source must not be null, and
// callers fill a pool only while it is empty, so a later change of that limit does not resize it.
void TorvaCarControllerV::FillSparkPool(std::vector<engine::Ref<engine::ParticleSystem>>& pool,
                                        engine::GameObject* source) {
    engine::Transform* parent = allContactParticles ? allContactParticles->transform() : transform();
    for (int i = 0; i < maximumContactSparkle; ++i) {
        engine::GameObject* copy =
            engine::Instantiate(source, transform()->position(), Quaternion::identity(), parent);
        if (!copy) continue;
        copy->SetActive(true);  // a template kept switched off still gives working sparks
        auto* ps = copy->GetComponent<engine::ParticleSystem>();
        if (!ps) continue;
        ps->emission.enabled = false;
        // A copy that started by itself would count as busy and never be thrown.
        ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
        pool.emplace_back(ps);
    }
    if (pool.empty())
        engine::Log::Warning("[TorvaCarControllerV] : spark template " + source->name() +
                             " has no particle system");
}

// Without stop, new sparks end while the system goes on playing and its live ones fade. The pool
// is shared by all contacts, so this also affects another body still being scraped;
// OnCollisionStay switches its systems on again.
void TorvaCarControllerV::SetScrapeEmission(bool on, bool stop) {
    for (auto& ps : scratchSparkeList) {
        if (!ps) continue;
        ps->emission.enabled = on;
        if (stop) ps->Stop();
    }
}

void TorvaCarControllerV::OnCollisionEnter(const engine::Collision& collision) {
    bool begins = FirstReportThisStep(collision, true);
    if (!begins) return;  // the body is already touched through another collider of this car
    // Touches below 5 m/s have no effects, but the contact has already been recorded, which the
    // exit count needs. The check on the contact count also protects the uses of contacts[0]
    // below.
    if (collision.contactCount() < 1 || collision.relativeVelocity.magnitude() < 5.0f) return;

    // Raised before the layer filter, so listeners also hear of hits that cause no damage, sound
    // or sparks.
    if (IsLocal && !OnKVTPlayerCollision.empty()) OnKVTPlayerCollision.Invoke(this, collision);

    engine::GameObject* other = collision.gameObject;
    if (!other && collision.collider) other = collision.collider->gameObject();
    int layer = other ? other->layer() : 0;
    if (!engine::LayerInMask(layer, damage.damageFilter)) return;

    if (useDamage) {
        // The damage component is tied to this car at its first hit that passes the filter.
        if (!damage.carController()) damage.Initialize(this);
        damage.OnCollision(collision);
    }

    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (useCollisionAudio && settings && !settings->crashClips.empty()) {
        engine::Collider* own = collision.contacts[0].thisCollider;
        engine::Transform* parent = transform()->parent();
        // No crash sound when the car's own collider in this contact sits on the car's parent
        // object.
        if (!(own && parent && own->transform() == parent)) {
            // Each crash gets a new source, so a second hit does not cut off the first; crashSound
            // refers to the latest one. The volume grows with the impulse: 5000 gives half the
            // configured maximum.
            crashSound =
                NewAudioSource(settings->audioMixer, gameObject(), "Crash Sound AudioSource", 5.0f, 20.0f,
                               settings->maxCrashSoundVolume * collision.impulse.magnitude() / 10000.0f,
                               RandomClip(settings->crashClips), false, true, true);
        }
    }

    if (useCollisionParticles) {
        engine::GameObject* source = contactSparkle();
        if (source && contactSparkeList.empty()) FillSparkPool(contactSparkeList, source);
        // Takes the first idle system and stops there, so one hit uses one of the pool. When all
        // are busy, the hit throws no sparks.
        for (auto& ps : contactSparkeList) {
            if (!ps || ps->isPlaying()) continue;
            ps->transform()->set_position(collision.contacts[0].point);
            // Harder hits throw more: an impulse of 5000 gives a rate of 10.
            ps->emission.rateOverTime = engine::ParticleRange(collision.impulse.magnitude() / 500.0f);
            ps->emission.enabled = true;
            ps->Play();
            break;
        }
    }
}

void TorvaCarControllerV::OnCollisionStay(const engine::Collision& collision) {
    if (!FirstReportThisStep(collision, false)) return;  // this contact was handled in this step
    float relativeSpeed = collision.relativeVelocity.magnitude();
    if (collision.contactCount() < 1 || relativeSpeed < 2.0f) {
        // The car still touches the body but hardly moves against it, so emission ends without
        // stopping the systems. They can resume as soon as the scrape speeds up.
        if (!scratchSparkeList.empty()) SetScrapeEmission(false, false);
        return;
    }
    if (IsLocal && !OnKVTPlayerCollision.empty()) OnKVTPlayerCollision.Invoke(this, collision);

    engine::GameObject* other = collision.gameObject;
    if (!other && collision.collider) other = collision.collider->gameObject();
    int layer = other ? other->layer() : 0;
    if (!engine::LayerInMask(layer, damage.damageFilter) || !useCollisionParticles) return;

    engine::GameObject* source = scratchSparkle();
    if (source && scratchSparkeList.empty()) FillSparkPool(scratchSparkeList, source);
    // Contact point i uses system i, so points beyond the pool size go without sparks. A system
    // that is already emitting is skipped below and stays where it was placed.
    for (size_t i = 0; i < collision.contacts.size() && i < scratchSparkeList.size(); ++i) {
        engine::ParticleSystem* ps = scratchSparkeList[i].get();
        if (!ps) continue;
        // A system whose emission a slow moment switched off joins in again.
        if (ps->isPlaying() && ps->emission.enabled) continue;
        ps->transform()->set_position(collision.contacts[i].point);
        ps->emission.enabled = true;
        ps->emission.rateOverTime = engine::ParticleRange(relativeSpeed);
        if (!ps->isPlaying()) ps->Play();
    }
}

void TorvaCarControllerV::OnCollisionExit(const engine::Collision& collision) {
    int key = ContactKey(collision);
    auto it = touching_.find(key);
    // Two colliders against one wall count as two pairs: the first exit leaves one and returns
    // here, the second reaches zero and ends the contact. An exit whose record was already dropped
    // as stale goes on and stops the sparks too.
    if (it != touching_.end() && --it->second.pairs > 0) return;  // still touching through another collider
    if (it != touching_.end()) touching_.erase(it);
    SetScrapeEmission(false, true);
}

// ---- trailer and input-manager commands -------------------------------------------------------------

void TorvaCarControllerV::DetachTrailer() {
    if (attachedTrailer) attachedTrailer->DetachTrailer();
}

namespace {
// The commands below are ignored while the car may not be controlled or something else drives it.
bool Commandable(const TorvaCarControllerV& car) {
    return car.canControl && !car.externalController;
}
}  // namespace

void TorvaCarControllerV::QVR_InputManager_OnIndicatorHazard() {
    if (!Commandable(*this)) return;
    // indicatorsOn holds a single state, so switching the hazards on replaces a left or right
    // signal, and switching them off does not bring it back.
    indicatorsOn = indicatorsOn == IndicatorsOn::All ? IndicatorsOn::Off : IndicatorsOn::All;
}
void TorvaCarControllerV::QVR_InputManager_OnIndicatorRight() {
    if (!Commandable(*this)) return;
    // Pressing right while the left or hazard lights are on changes over directly; only a second
    // press of the same side switches off.
    indicatorsOn = indicatorsOn == IndicatorsOn::Right ? IndicatorsOn::Off : IndicatorsOn::Right;
}
void TorvaCarControllerV::QVR_InputManager_OnIndicatorLeft() {
    if (!Commandable(*this)) return;
    indicatorsOn = indicatorsOn == IndicatorsOn::Left ? IndicatorsOn::Off : IndicatorsOn::Left;
}
void TorvaCarControllerV::QVR_InputManager_OnLowBeamHeadlights() {
    if (Commandable(*this)) lowBeamHeadLightsOn = !lowBeamHeadLightsOn;
}
void TorvaCarControllerV::QVR_InputManager_OnHighBeamHeadlights() {
    if (Commandable(*this)) highBeamHeadLightsOn = !highBeamHeadLightsOn;
}
void TorvaCarControllerV::QVR_InputManager_OnStartStopEngine() {
    if (!Commandable(*this)) return;
    if (!engineRunning) {
        StartEngine();
    } else {
        // Stopping takes effect at once through these two fields, whereas starting goes through
        // StartEngine.
        fuelInput = 0.0f;
        engineRunning = false;
    }
}

/*
 * Does three separate jobs for a car: making sound sources, building wheel colliders from the
 * wheel models, and applying a driving preset. The NewAudioSource overloads all end in MakeSource
 * and differ only in whether a mixer group and a local position are passed on.
 * CreateWheelColliders measures the models, builds one collider object for each and stores the
 * results in the car's wheel fields. SetBehavior writes a preset into the car's driving fields.
 * Nothing is remembered here between calls; the results live in the scene and on the car.
 */
#include "game/TorvaCarController/Scripts/TorvaCarControllerCore.h"

#include <vector>

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Renderer.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerWheelCollider.h"
#include "game/TorvaCarController/Scripts/TorvaCarGetBounds.h"

using engine::GameObject;
using engine::Mathf;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// ---- audio-source factory ---------------------------------------------------------------------

engine::AudioSource* TorvaCarControllerCore::MakeSource(std::shared_ptr<engine::AudioMixerGroup> audioMixer,
                                                        bool routed, GameObject* go, const Vector3* localPosition,
                                                        const std::string& audioName, float minDistance,
                                                        float maxDistance, float volume,
                                                        std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                                        bool playNow, bool destroyAfterFinished) {
    if (!go) return nullptr;
    GameObject* holderless = GameObject::Create(audioName);
    Transform* t = holderless->transform();
    // The sources of one object are gathered under a single child, which the first call creates
    // and later calls find by name. Each source still gets an object of its own, so it can be
    // placed, filtered and destroyed without touching the others.
    Transform* holder = go->transform()->Find(kAllAudioSources);
    if (holder) {
        t->SetParent(holder, true);
    } else {
        GameObject* all = GameObject::Create(kAllAudioSources);
        all->transform()->SetParent(go->transform(), false);
        t->SetParent(all->transform(), false);
    }
    // The pose is set after parenting, so both branches above end at the owner's position and
    // rotation. A local position is applied last and counts from the holder.
    t->SetPositionAndRotation(go->transform()->position(), go->transform()->rotation());
    if (localPosition) t->set_localPosition(*localPosition);

    auto* source = holderless->AddComponent<engine::AudioSource>();
    // The flag only says that an overload with a mixer was used; the group itself may still be
    // null, and then the output is left as it is.
    if (routed && audioMixer) source->set_outputAudioMixerGroup(audioMixer);
    source->set_minDistance(minDistance);
    source->set_maxDistance(maxDistance);
    source->set_volume(volume);
    source->set_clip(audioClip);
    source->set_loop(loop);
    source->set_dopplerLevel(0.5f);
    // Two distances of 0 ask for flat sound with no place in the world. Any other pair is fully
    // spatial: 5 and 50 give a blend of 1, and so do 0 and 50.
    source->set_spatialBlend(minDistance == 0.0f && maxDistance == 0.0f ? 0.0f : 1.0f);
    if (routed && !localPosition) {
        source->set_ignoreListenerPause(false);
        source->set_ignoreListenerVolume(false);
    }
    // Playing starts only after the clip, volume, loop and blend are set, so the first sound
    // already uses them.
    if (playNow) {
        source->set_playOnAwake(true);
        source->Play();
    } else {
        source->set_playOnAwake(false);
    }
    // The delay is counted from this call. Without a clip there is no length to wait for, so the
    // object is destroyed with no delay.
    if (destroyAfterFinished) {
        // The object goes at the end of the frame at the earliest, so the caller may still
        // set the pitch of the returned source.
        if (audioClip) engine::Object::Destroy(holderless, audioClip->length());
        else engine::Object::Destroy(holderless);
    }
    return source;
}

engine::AudioSource* TorvaCarControllerCore::NewAudioSource(std::shared_ptr<engine::AudioMixerGroup> audioMixer,
                                                            GameObject* go, const std::string& audioName,
                                                            float minDistance, float maxDistance, float volume,
                                                            std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                                            bool playNow, bool destroyAfterFinished) {
    return MakeSource(std::move(audioMixer), true, go, nullptr, audioName, minDistance, maxDistance, volume,
                      std::move(audioClip), loop, playNow, destroyAfterFinished);
}

engine::AudioSource* TorvaCarControllerCore::NewAudioSource(GameObject* go, const std::string& audioName,
                                                            float minDistance, float maxDistance, float volume,
                                                            std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                                            bool playNow, bool destroyAfterFinished) {
    // Being unrouted, the source gets no mixer group, and its listener flags are not touched.
    return MakeSource(nullptr, false, go, nullptr, audioName, minDistance, maxDistance, volume,
                      std::move(audioClip), loop, playNow, destroyAfterFinished);
}

engine::AudioSource* TorvaCarControllerCore::NewAudioSource(std::shared_ptr<engine::AudioMixerGroup> audioMixer,
                                                            GameObject* go, Vector3 localPosition,
                                                            const std::string& audioName, float minDistance,
                                                            float maxDistance, float volume,
                                                            std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                                            bool playNow, bool destroyAfterFinished) {
    // The address of the by-value parameter may be passed on because MakeSource reads it before
    // returning and does not keep it.
    return MakeSource(std::move(audioMixer), true, go, &localPosition, audioName, minDistance, maxDistance,
                      volume, std::move(audioClip), loop, playNow, destroyAfterFinished);
}

engine::AudioSource* TorvaCarControllerCore::NewAudioSource(GameObject* go, Vector3 localPosition,
                                                            const std::string& audioName, float minDistance,
                                                            float maxDistance, float volume,
                                                            std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                                            bool playNow, bool destroyAfterFinished) {
    return MakeSource(nullptr, false, go, &localPosition, audioName, minDistance, maxDistance, volume,
                      std::move(audioClip), loop, playNow, destroyAfterFinished);
}

void TorvaCarControllerCore::NewHighPassFilter(engine::AudioSource* source, float freq, int level) {
    if (!source) return;
    // The filter sits on the source's own object. For sources from this factory that object holds
    // no other source, so only this one is filtered.
    auto* filter = source->gameObject()->AddComponent<engine::AudioHighPassFilter>();
    filter->set_cutoffFrequency(freq);
    filter->set_highpassResonanceQ(static_cast<float>(level));
}

void TorvaCarControllerCore::NewLowPassFilter(engine::AudioSource* source, float freq) {
    if (!source) return;
    auto* filter = source->gameObject()->AddComponent<engine::AudioLowPassFilter>();
    filter->set_cutoffFrequency(freq);
}

// ---- wheel-collider builder ---------------------------------------------------------------------

void TorvaCarControllerCore::CreateWheelColliders(TorvaCarControllerV* car) {
    if (!car) return;
    // The order matters: front left, front right, rear left, rear right, then the extras. The
    // fields at the end are filled by the same index.
    std::vector<Transform*> models = {car->FrontLeftWheelTransform.get(), car->FrontRightWheelTransform.get(),
                                      car->RearLeftWheelTransform.get(), car->RearRightWheelTransform.get()};
    // An empty first slot leaves out the whole extra list.
    if (!car->ExtraRearWheelsTransform.empty() && car->ExtraRearWheelsTransform[0])
        for (const auto& t : car->ExtraRearWheelsTransform) models.push_back(t.get());

    // Tested before the car is turned or a holder is made, so a refused call leaves the car as it
    // was.
    if (!models[0]) {
        engine::Log::Error(
            "You haven't choosen your Wheel Models. Please select all of your Wheel Models before creating Wheel "
            "Colliders. Script needs to know their sizes and positions, aye?");
        return;
    }

    Transform* carT = car->transform();
    // Renderer bounds are boxes along the world axes, so the car is turned straight while its
    // wheels are measured. Rolled by 90 degrees, a wheel of 0.35 m radius and 0.2 m width would
    // give a radius of 0.1. Code added between here and the end must not return without restoring
    // the rotation.
    Quaternion remembered = carT->rotation();
    carT->set_rotation(Quaternion::identity());

    GameObject* holder = GameObject::Create(kWheelColliders);
    holder->transform()->SetParent(carT, false);
    holder->transform()->set_localPosition(Vector3::zero());
    holder->transform()->set_localRotation(Quaternion::identity());
    holder->transform()->set_localScale(Vector3::one());

    auto* carRenderer = car->GetComponent<engine::Renderer>();
    for (Transform* model : models) {
        // A gap in the extra wheels' list builds nothing for that slot.
        if (!model) continue;
        GameObject* wheel = GameObject::Create(model->name());
        // The wheel is placed at the centre of the model's bounds, since the model's own origin
        // may lie elsewhere. The world pose is set before parenting, and the parenting keeps it.
        wheel->transform()->SetPositionAndRotation(TorvaCarGetBounds::GetBoundsCenter(model), carT->rotation());
        wheel->transform()->SetParent(holder->transform(), true);
        // Parenting with the world pose kept may have changed the local scale to make up for a
        // scaled car. Setting it to 1 lets the wheel take on the car's scale, which the radius
        // below allows for.
        wheel->transform()->set_localScale(Vector3::one());

        auto* collider = wheel->AddComponent<engine::WheelCollider>();
        float radius = 0.0f;
        // The renderer longest in z is taken as the tyre, and half its height as the radius: a
        // disc 0.3 long and a tyre 0.66 long and high give 0.33. Starting at -1 lets even a box of
        // no size count. A model without renderers keeps radius 0, which
        // TorvaCarCheckUp::GetWheelColliders reports.
        float longest = -1.0f;
        for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>()) {
            if (r == carRenderer) continue;
            engine::Bounds b = r->bounds();
            if (b.size().z > longest) {
                longest = b.size().z;
                radius = b.extents().y;
            }
        }
        // The bounds are in world units but the radius is in the scaled space of the car: at scale
        // 2, a measured 0.33 is stored as 0.165. A scale of 0 skips the division.
        float scaleY = carT->localScale().y;
        collider->radius = scaleY != 0.0f ? radius / scaleY : radius;

        wheel->AddComponent<TorvaCarControllerWheelCollider>();

        // The same starting values for every wheel, whatever the car weighs. The target of 0.5 is
        // halfway along the 0.2 m of travel, and that travel is above the 0.01 m limit in
        // TorvaCarCheckUp::GetWheelColliders.
        collider->suspensionSpring.spring = 40000.0f;
        collider->suspensionSpring.damper = 1500.0f;
        collider->suspensionSpring.targetPosition = 0.5f;
        collider->suspensionDistance = 0.2f;
        collider->forceAppPointDistance = 0.0f;
        collider->mass = 40.0f;
        collider->wheelDampingRate = 1.0f;
        collider->forwardFriction = engine::WheelFrictionCurve{0.4f, 1.0f, 0.8f, 0.6f, 1.0f};
        collider->sidewaysFriction = engine::WheelFrictionCurve{0.25f, 1.0f, 0.5f, 0.8f, 1.0f};
    }

    // The search covers the whole car, inactive objects included, and the fields are filled by
    // place in its result. An index past the end gives null instead of reading outside the list.
    auto wheels = car->GetComponentsInChildren<TorvaCarControllerWheelCollider>(true);
    auto at = [&](size_t i) -> TorvaCarControllerWheelCollider* { return i < wheels.size() ? wheels[i] : nullptr; };
    car->FrontLeftWheelCollider = at(0);
    car->FrontRightWheelCollider = at(1);
    car->RearLeftWheelCollider = at(2);
    car->RearRightWheelCollider = at(3);
    car->ExtraRearWheelsCollider.assign(car->ExtraRearWheelsTransform.size(), nullptr);
    // The four main wheels take places 0 to 3, so extra wheel 0 is at place 4 and extra wheel 1 at
    // place 5.
    for (size_t i = 0; i < car->ExtraRearWheelsCollider.size(); ++i) car->ExtraRearWheelsCollider[i] = at(i + 4);

    // The new wheels hang under the car by now, so they turn back with it and stay lined up with
    // their models.
    carT->set_rotation(remembered);
}

// ---- driving presets ---------------------------------------------------------------------------

void TorvaCarControllerCore::SetBehavior(TorvaCarControllerV* car) {
    // Without settings or a selected preset the car keeps its present values.
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (!settings) return;
    if (auto* preset = settings->selectedBehaviorType()) SetBehavior(car, preset);
}

// Switches are overwritten by the preset, while most numbers are only brought into its range, so a
// car keeps its own tuning where the preset allows it. A clamped value replaces the old one, which
// is not stored: going back to a wider preset does not bring it back.
void TorvaCarControllerCore::SetBehavior(TorvaCarControllerV* car, TorvaCarSettings::BehaviorType* p) {
    if (!car || !p) return;
    car->steeringHelper = p->steeringHelper;
    car->tractionHelper = p->tractionHelper;
    car->angularDragHelper = p->angularDragHelper;
    car->useSteeringLimiter = p->limitSteering;
    car->useSteeringSensitivity = p->steeringSensitivity;

    // With a range of 0.6 to 1, a factor of 0.5 becomes 0.6 and one of 0.8 stays.
    car->steeringSensitivityFactor =
        Mathf::Clamp(car->steeringSensitivityFactor, p->steeringSensitivityMinimum, p->steeringSensitivityMaximum);

    car->steeringType = p->steeringType;
    // For the other steering types the car keeps the curve it has.
    if (p->steeringType == TorvaCarSettings::BehaviorType::SteeringType::Curve) car->steerAngleCurve = p->steeringCurve;

    car->useCounterSteering = p->counterSteering;
    car->ABS = p->ABS;
    car->ESP = p->ESP;
    car->TCS = p->TCS;

    car->highspeedsteerAngle =
        Mathf::Clamp(car->highspeedsteerAngle, p->highSpeedSteerAngleMinimum, p->highSpeedSteerAngleMaximum);
    car->highspeedsteerAngleAtspeed = Mathf::Clamp(car->highspeedsteerAngleAtspeed,
                                                   p->highSpeedSteerAngleAtspeedMinimum,
                                                   p->highSpeedSteerAngleAtspeedMaximum);

    // The live input is cleared so that counter steering from before the change does not carry
    // over into the new preset.
    car->counterSteerInput = 0.0f;
    car->counterSteeringFactor =
        Mathf::Clamp(car->counterSteeringFactor, p->counterSteeringMinimum, p->counterSteeringMaximum);

    car->steerHelperAngularVelStrength =
        Mathf::Clamp(car->steerHelperAngularVelStrength, p->steerHelperAngularVelStrengthMinimum,
                     p->steerHelperAngularVelStrengthMaximum);
    car->steerHelperLinearVelStrength =
        Mathf::Clamp(car->steerHelperLinearVelStrength, p->steerHelperLinearVelStrengthMinimum,
                     p->steerHelperLinearVelStrengthMaximum);
    car->tractionHelperStrength = Mathf::Clamp(car->tractionHelperStrength, p->tractionHelperStrengthMinimum,
                                               p->tractionHelperStrengthMaximum);

    // Anti-roll has only a lower limit: with a minimum of 3000, a car at 1000 is raised to 3000
    // and one at 8000 stays there.
    car->antiRollFrontHorizontal = Mathf::Max(car->antiRollFrontHorizontal, p->antiRollFrontHorizontalMinimum);
    car->antiRollRearHorizontal = Mathf::Max(car->antiRollRearHorizontal, p->antiRollRearHorizontalMinimum);

    // The preset gives only the upper limit, and the lower one is fixed at 0: with a maximum of
    // 0.15, a delay of 0.35 becomes 0.15.
    car->gearShiftingDelay = Mathf::Clamp(car->gearShiftingDelay, 0.0f, p->gearShiftingDelayMaximum);

    // This goes to the physics body itself and replaces its drag outright; a car without a body
    // skips it. The helper strength below is a separate value on the car and is only clamped.
    if (engine::Rigidbody* body = car->rigid()) body->angularDrag = p->angularDrag;

    car->angularDragHelperStrength =
        Mathf::Clamp(car->angularDragHelperStrength, p->angularDragHelperMinimum, p->angularDragHelperMaximum);
}

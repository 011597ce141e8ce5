#pragma once
// Common base of the vehicle components (controller, wheel, lamp, exhaust). It keeps no state
// and offers what they share: the audio-source factory (every sound of a car on its own child
// under the car's "All Audio Sources"), the two filter operations, the wheel-collider builder
// and the application of a driving preset to a car.
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

class TorvaCarControllerV;

class TorvaCarControllerCore : public engine::Component {
public:
    TorvaCarControllerCore() = default;

    // Names of the holder objects made here.
    static constexpr const char* kAllAudioSources = "All Audio Sources";
    static constexpr const char* kWheelColliders = "Wheel Colliders";

    // A new audio source on its own object `audioName` under go's "All Audio Sources" child
    // (made on first use). Routed to `audioMixer` when it is set; the listener's pause and
    // volume apply to it.
    static engine::AudioSource* NewAudioSource(std::shared_ptr<engine::AudioMixerGroup> audioMixer,
                                               engine::GameObject* go, const std::string& audioName,
                                               float minDistance, float maxDistance, float volume,
                                               std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                               bool playNow, bool destroyAfterFinished);
    static engine::AudioSource* NewAudioSource(engine::GameObject* go, const std::string& audioName,
                                               float minDistance, float maxDistance, float volume,
                                               std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                               bool playNow, bool destroyAfterFinished);
    // The same, then moved to `localPosition` under the holder.
    static engine::AudioSource* NewAudioSource(std::shared_ptr<engine::AudioMixerGroup> audioMixer,
                                               engine::GameObject* go, engine::Vector3 localPosition,
                                               const std::string& audioName, float minDistance,
                                               float maxDistance, float volume,
                                               std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                               bool playNow, bool destroyAfterFinished);
    static engine::AudioSource* NewAudioSource(engine::GameObject* go, engine::Vector3 localPosition,
                                               const std::string& audioName, float minDistance,
                                               float maxDistance, float volume,
                                               std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                               bool playNow, bool destroyAfterFinished);

    // Adds a filter to the source's object; nothing for a null source. Each call adds another.
    static void NewHighPassFilter(engine::AudioSource* source, float freq, int level);
    static void NewLowPassFilter(engine::AudioSource* source, float freq);

    // Builds the physics wheels of `carController` from its wheel models (an authoring tool;
    // also the quickest way to make a test car). Logs an error and builds nothing when the
    // first wheel model is missing.
    void CreateWheelColliders(TorvaCarControllerV* carController);

    // Applies the settings asset's selected preset, when there is one.
    void SetBehavior(TorvaCarControllerV* carController);
    // Copies the preset's flags into the car and forces its tuning values into the preset's
    // ranges (the minimum wins when a range is inverted). Nothing for a null preset.
    void SetBehavior(TorvaCarControllerV* carController, TorvaCarSettings::BehaviorType* currentBehaviorType);

private:
    static engine::AudioSource* MakeSource(std::shared_ptr<engine::AudioMixerGroup> audioMixer, bool routed,
                                           engine::GameObject* go, const engine::Vector3* localPosition,
                                           const std::string& audioName, float minDistance, float maxDistance,
                                           float volume, std::shared_ptr<engine::AudioClip> audioClip, bool loop,
                                           bool playNow, bool destroyAfterFinished);
};

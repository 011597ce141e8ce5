#pragma once
// Plays an audio clip from the object's position, through a mixer group when one is set.
// The source keeps its own playing flag and play position, so it behaves the same whether a
// device is heard or not (silent backend).
//
//   auto* src = go->AddComponent<engine::AudioSource>();
//   src->set_clip(engine::Resources::Load<engine::AudioClip>("audio/horn"));
//   src->set_loop(true);
//   src->Play();
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A new clip stops the source (like the platform's sources); the same clip changes nothing.
    void set_clip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return mixerGroup_; }
    void set_outputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group) { mixerGroup_ = std::move(group); }

    // 0..1.
    float volume() const { return volume_; }
    void set_volume(float v);
    // Playback speed, within -3..3. At 0 or below the source holds silent: it stays playing
    // but its time does not move.
    float pitch() const { return pitch_; }
    void set_pitch(float p);
    bool loop() const { return loop_; }
    void set_loop(bool v) { loop_ = v; }
    // Plays when the source is enabled (on creation and after being switched on).
    bool playOnAwake() const { return playOnAwake_; }
    void set_playOnAwake(bool v) { playOnAwake_ = v; }
    bool mute() const { return mute_; }
    void set_mute(bool v) { mute_ = v; }
    // 0 = 2D (no place, no distance), 1 = 3D. Values from 0.5 up are heard as 3D.
    float spatialBlend() const { return spatialBlend_; }
    void set_spatialBlend(float v);
    float minDistance() const { return minDistance_; }
    void set_minDistance(float v);
    float maxDistance() const { return maxDistance_; }
    void set_maxDistance(float v);
    AudioRolloffMode rolloffMode() const { return rolloffMode_; }
    void set_rolloffMode(AudioRolloffMode m) { rolloffMode_ = m; }
    // 0..5: how strongly motion bends the pitch.
    float dopplerLevel() const { return dopplerLevel_; }
    void set_dopplerLevel(float v);
    // 0 (most important) .. 256; 128 by default.
    int priority() const { return priority_; }
    void set_priority(int v);
    bool ignoreListenerPause() const { return ignoreListenerPause_; }
    void set_ignoreListenerPause(bool v) { ignoreListenerPause_ = v; }
    bool ignoreListenerVolume() const { return ignoreListenerVolume_; }
    void set_ignoreListenerVolume(bool v) { ignoreListenerVolume_ = v; }

    // Seconds into the clip; setting seeks (kept within the clip).
    float time() const { return static_cast<float>(time_); }
    void set_time(float seconds);
    int timeSamples() const;

    // Playing (the clip or a one-shot), not paused, on an active and enabled source.
    bool isPlaying() const;

    // Starts the clip: from the current time when stopped, from the start when already
    // playing or paused. Nothing without a clip; a warning on a disabled source.
    void Play();
    // Stops the clip and every one-shot; time back to 0.
    void Stop();
    void Pause();
    void UnPause();
    // Plays a clip once over whatever the source plays, scaled by `volumeScale`, with the
    // source's pitch and place. Stop ends it; it does not loop.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

    // Linear gain handed to the output: volume, mute, mixer groups and listener volume.
    float outputGain() const;
    // Shelf gains of the filters on this object (1 = none).
    float filterGainHF() const;
    float filterGainLF() const;
    // The output voice of the clip (0 when none); the silent backend can be asked about it.
    int voice() const { return voice_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    template <class Self, class V>
    static void VisitFields(Self& self, V& v) {
        v("clip", self.clip_);
        v("outputAudioMixerGroup", self.mixerGroup_);
        v("volume", self.volume_);
        v("pitch", self.pitch_);
        v("loop", self.loop_);
        v("playOnAwake", self.playOnAwake_);
        v("mute", self.mute_);
        v("spatialBlend", self.spatialBlend_);
        v("minDistance", self.minDistance_);
        v("maxDistance", self.maxDistance_);
        v("rolloffMode", self.rolloffMode_);
        v("dopplerLevel", self.dopplerLevel_);
        v("priority", self.priority_);
        v("ignoreListenerPause", self.ignoreListenerPause_);
        v("ignoreListenerVolume", self.ignoreListenerVolume_);
    }

private:
    friend class AudioSystem;
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1.0f;
        double time = 0.0;
        bool ticking = false;
        int voice = 0;
    };

    bool CanPlay() const;
    // Frame step: moves the play positions, ends clips, then hands the state to the backend.
    void Tick(float dt, bool listenerPaused);
    void Push(AudioBackend& backend, const Vector3& listenerVelocity);
    void ReleaseVoices(AudioBackend* backend);

    std::shared_ptr<AudioClip> clip_;
    std::shared_ptr<AudioMixerGroup> mixerGroup_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool mute_ = false;
    float spatialBlend_ = 0.0f;
    float minDistance_ = 1.0f;
    float maxDistance_ = 500.0f;
    AudioRolloffMode rolloffMode_ = AudioRolloffMode::Logarithmic;
    float dopplerLevel_ = 1.0f;
    int priority_ = 128;
    bool ignoreListenerPause_ = false;
    bool ignoreListenerVolume_ = false;

    bool playing_ = false;  // the clip was started and has not ended or been stopped
    bool paused_ = false;
    bool ticking_ = false;  // was already sounding at the last step
    bool held_ = false;     // held by pitch 0 or the listener's pause at the last step
    double time_ = 0.0;
    uint32_t serial_ = 1;
    int voice_ = 0;
    bool voiceRefused_ = false;
    std::vector<OneShot> oneShots_;
    Vector3 lastPosition_;
    bool hasLastPosition_ = false;
    Vector3 velocity_;
};

}  // namespace engine

/*
 * Plays one main clip and any number of overlapping one-shots, keeping play state and position
 * here and not in the output. Calls such as Play, Pause and set_time only change that state. Tick
 * then advances the positions and works out velocity_ and held_, and Push, which reads both, sends
 * the result to the backend, so Tick has to run before Push in a frame. Raising serial_ tells the
 * backend to jump to time_. Disabling gives the voices back but keeps the positions, so playback
 * can carry on later.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace engine {

namespace {

// Moves a play position by one step; answers false when a clip that does not loop has ended.
bool Advance(double& time, bool& ticking, double step, const AudioClip* clip, bool loop) {
    // The first step after a start, seek or resume adds no time, so the sound begins exactly at
    // its set position.
    if (ticking) time += step;
    ticking = true;
    double length = clip ? clip->length() : 0.0;
    // With no length there is nothing to wrap: a looping source stays at 0, any other ends at
    // once.
    if (length <= 0.0) {
        time = 0.0;
        return loop;
    }
    // Steps come in float seconds: a microsecond short of the end counts as the end.
    if (time + 1e-6 < length) return true;
    if (loop) {
        // The remainder also covers steps longer than the clip: 0.49 plus 0.02 in a 0.5 s clip
        // gives 0.01.
        time = std::fmod(time, length);
        return true;
    }
    time = 0.0;
    ticking = false;
    return false;
}

}  // namespace

AudioSource::AudioSource() {
    AudioSystem::Install();
}

AudioSource::~AudioSource() {
    // Once the audio system is gone there is no list to leave and no backend to call.
    if (!AudioSystem::alive()) return;
    AudioSystem::Unregister(this);
    ReleaseVoices(&AudioSystem::backend());
}

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again must not interrupt it. A different one stops and rewinds the
    // main sound, while one-shots go on with their own clips.
    if (clip == clip_) return;
    clip_ = std::move(clip);
    playing_ = false;
    paused_ = false;
    ticking_ = false;
    time_ = 0.0;
    ++serial_;
}

void AudioSource::set_volume(float v) {
    volume_ = Mathf::ClampFinite(v, 0.0f, 1.0f, 0.0f);
}
// Zero and negative values are stored, but Tick holds the source at them; nothing plays backwards.
void AudioSource::set_pitch(float p) {
    pitch_ = Mathf::ClampFinite(p, -3.0f, 3.0f, 1.0f);
}
void AudioSource::set_spatialBlend(float v) {
    spatialBlend_ = Mathf::ClampFinite(v, 0.0f, 1.0f, 0.0f);
}
void AudioSource::set_minDistance(float v) {
    minDistance_ = Mathf::ClampFinite(v, 0.0f, 1e9f, 1.0f);
}
void AudioSource::set_maxDistance(float v) {
    maxDistance_ = Mathf::ClampFinite(v, 0.0f, 1e9f, 500.0f);
}
void AudioSource::set_dopplerLevel(float v) {
    dopplerLevel_ = Mathf::ClampFinite(v, 0.0f, 5.0f, 1.0f);
}
void AudioSource::set_priority(int v) {
    priority_ = std::clamp(v, 0, 256);
}

// Seeks without starting. A position at the very end makes a clip that does not loop finish on the
// next Tick.
void AudioSource::set_time(float seconds) {
    double length = clip_ ? clip_->length() : 0.0;
    time_ = std::isfinite(seconds) ? std::clamp<double>(seconds, 0.0, length) : 0.0;
    ticking_ = false;
    ++serial_;
}

int AudioSource::timeSamples() const {
    return clip_ ? static_cast<int>(std::floor(time_ * clip_->frequency())) : 0;
}

bool AudioSource::CanPlay() const {
    return enabled() && gameObject() && gameObject()->activeInHierarchy();
}

// A pause on the source gives false, but a listener pause or a pitch of 0 does not.
bool AudioSource::isPlaying() const {
    if (!CanPlay() || paused_) return false;
    return playing_ || !oneShots_.empty();
}

void AudioSource::Play() {
    if (!CanPlay()) {
        Log::Warning("[Audio] cannot play the disabled audio source \"" + name() + "\"");
        return;
    }
    if (!clip_) return;
    // A source that is already playing, paused or not, restarts; an idle one starts from time_, so
    // set_time before Play takes effect.
    if (playing_) time_ = 0.0;
    playing_ = true;
    paused_ = false;
    ticking_ = false;
    // A new start may ask the backend for a voice again.
    voiceRefused_ = false;
    ++serial_;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    ticking_ = false;
    time_ = 0.0;
    ++serial_;
    // One-shot voices go back now, since clearing the list loses their ids. The main voice is
    // returned by the next Push.
    auto& backend = AudioSystem::backend();
    for (auto& o : oneShots_)
        if (o.voice) backend.DestroyVoice(o.voice);
    oneShots_.clear();
}

void AudioSource::Pause() {
    // Pausing an idle source does nothing; otherwise it would hold back a later one-shot.
    if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    ticking_ = false;
    for (auto& o : oneShots_) o.ticking = false;
}

// Only queues the sound; its voice is made in Push. Each call adds its own entry, so the same clip
// can overlap itself.
void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) {
        Log::Warning("[Audio] PlayOneShot on \"" + name() + "\" without a clip");
        return;
    }
    if (!CanPlay()) {
        Log::Warning("[Audio] cannot play the disabled audio source \"" + name() + "\"");
        return;
    }
    OneShot o;
    o.clip = std::move(clip);
    o.volumeScale = Mathf::ClampFinite(volumeScale, 0.0f, 1.0f, 0.0f);
    oneShots_.push_back(std::move(o));
}

float AudioSource::outputGain() const {
    if (mute_) return 0.0f;
    float g = volume_;
    if (mixerGroup_) g *= mixerGroup_->linearGain();
    if (!ignoreListenerVolume_) g *= AudioListener::volume();
    // A mixer group can boost: volume 0.5 at +20 dB gives 5, which is cut to 1.
    return std::clamp(g, 0.0f, 1.0f);
}

float AudioSource::filterGainHF() const {
    float g = 1.0f;
    if (!gameObject()) return g;
    // Several enabled filters multiply: two gains of 0.5 give 0.25.
    for (auto* f : gameObject()->GetComponents<AudioLowPassFilter>())
        if (f->enabled()) g *= f->shelfGain();
    return g;
}

float AudioSource::filterGainLF() const {
    float g = 1.0f;
    if (!gameObject()) return g;
    for (auto* f : gameObject()->GetComponents<AudioHighPassFilter>())
        if (f->enabled()) g *= f->shelfGain();
    return g;
}

void AudioSource::Awake() {
    // Values read from a file skip the setters.
    set_volume(volume_);
    set_pitch(pitch_);
    set_spatialBlend(spatialBlend_);
    set_minDistance(minDistance_);
    set_maxDistance(maxDistance_);
    set_dopplerLevel(dopplerLevel_);
    set_priority(priority_);
}

void AudioSource::OnEnable() {
    AudioSystem::Register(this);
    // Forgets the old place, so a move made while disabled does not count as one huge velocity.
    hasLastPosition_ = false;
    if (playing_ || !oneShots_.empty()) {
        // Switched off while playing: carry on from where it was.
        ticking_ = false;
        for (auto& o : oneShots_) o.ticking = false;
        ++serial_;
    } else if (playOnAwake_) {
        Play();
    }
}

void AudioSource::OnDisable() {
    if (!AudioSystem::alive()) return;
    AudioSystem::Unregister(this);
    ReleaseVoices(&AudioSystem::backend());
}

void AudioSource::OnDestroy() {
    if (!AudioSystem::alive()) return;
    AudioSystem::Unregister(this);
    ReleaseVoices(&AudioSystem::backend());
}

// Ids are zeroed as they are released, so disabling, destroying and the destructor can each call
// this without destroying a voice twice.
void AudioSource::ReleaseVoices(AudioBackend* backend) {
    if (voice_ && backend) backend->DestroyVoice(voice_);
    voice_ = 0;
    for (auto& o : oneShots_) {
        if (o.voice && backend) backend->DestroyVoice(o.voice);
        o.voice = 0;
    }
}

void AudioSource::Tick(float dt, bool listenerPaused) {
    if (!CanPlay()) return;
    Vector3 position = transform()->position();
    // Moving 0.5 units in 0.02 s gives 25 units per second; the first tick gives zero.
    velocity_ = hasLastPosition_ && dt > 0.0f ? (position - lastPosition_) / dt : Vector3{};
    lastPosition_ = position;
    hasLastPosition_ = true;

    held_ = paused_ || (listenerPaused && !ignoreListenerPause_) || pitch_ <= 0.0f;
    // Clip time runs with the pitch: 0.02 s at pitch 1.5 advances 0.03 s.
    double step = held_ ? 0.0 : static_cast<double>(dt) * pitch_;
    if (playing_ && !held_ && !Advance(time_, ticking_, step, clip_.get(), loop_)) {
        playing_ = false;
        ++serial_;
    }
    // After a hold, the first step only resumes and skips no time.
    if (held_) ticking_ = false;
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        if (held_) {
            it->ticking = false;
            ++it;
        } else if (!Advance(it->time, it->ticking, step, it->clip.get(), false)) {
            // The voice must go before the entry that holds its id is erased.
            if (it->voice) AudioSystem::backend().DestroyVoice(it->voice);
            it = oneShots_.erase(it);
        } else {
            ++it;
        }
    }
    if (!playing_ && oneShots_.empty()) paused_ = false;
}

void AudioSource::Push(AudioBackend& backend, const Vector3& listenerVelocity) {
    if (!CanPlay()) return;
    AudioVoiceState s;
    s.gain = outputGain();
    s.pitch = std::max(pitch_, 0.001f);
    // Blending is a switch here: 0.4 plays flat, 0.5 and above plays in space.
    s.spatial = spatialBlend_ >= 0.5f;
    s.position = transform()->position();
    // Relative motion, scaled by the Doppler level, gives each source its own strength.
    s.velocity = (velocity_ - listenerVelocity) * dopplerLevel_;
    s.minDistance = minDistance_;
    // Keeps the range from inverting when the maximum is set below the minimum.
    s.maxDistance = std::max(maxDistance_, minDistance_);
    s.rolloff = rolloffMode_;
    s.gainHF = filterGainHF();
    s.gainLF = filterGainLF();
    auto mode = held_ ? AudioVoiceState::Play::Paused : AudioVoiceState::Play::Playing;

    if (playing_) {
        if (!voice_ && !voiceRefused_) {
            voice_ = backend.CreateVoice();
            // Out of output voices: the source plays on unheard rather than asking every frame.
            voiceRefused_ = voice_ == 0;
        }
        if (voice_) {
            s.clip = clip_;
            s.play = mode;
            // Sent on each push; the backend seeks only when the number has grown.
            s.startSerial = serial_;
            s.time = time_;
            s.loop = loop_;
            backend.UpdateVoice(voice_, s);
        }
    } else if (voice_) {
        // Stopped or ended: give the output voice back.
        backend.DestroyVoice(voice_);
        voice_ = 0;
    }
    for (auto& o : oneShots_) {
        // Unlike the main clip, a refused one-shot asks again on each push while it lasts.
        if (!o.voice) o.voice = backend.CreateVoice();
        if (!o.voice) continue;
        AudioVoiceState os = s;
        os.clip = o.clip;
        os.play = mode;
        // One-shots are never restarted or sought, so the serial stays constant.
        os.startSerial = 1;
        os.time = o.time;
        os.loop = false;
        os.gain = std::clamp(s.gain * o.volumeScale, 0.0f, 1.0f);
        backend.UpdateVoice(o.voice, os);
    }
}

}  // namespace engine

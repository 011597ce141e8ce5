/*
 * Turns the voice states handed over each frame into OpenAL sources, buffers and filters.
 * UpdateVoice compares each new state with what the voice last received and issues play, pause,
 * stop or seek calls only on a change, since repeating a play call would restart the sound. Clips
 * are uploaded once and their buffers shared between voices; buffers no longer wanted wait until
 * EndFrame finds no voice using them. The context made current in Init is the one all later calls
 * act on. In loopback mode nothing reaches a sound card, and Render pulls the mix into memory.
 */
#include "engine/audio/OpenALAudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace engine {

// The extension functions are looked up at run time in Init and stay null where the device lacks
// them.
struct OpenALAudioBackend::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;
};

// One OpenAL source together with the state last sent to it. The defaults match a fresh source: no
// buffer, stopped, unfiltered.
struct OpenALAudioBackend::Voice {
    ALuint source = 0;
    ALuint filter = 0;
    std::shared_ptr<const AudioClip> clip;
    uint64_t clipVersion = 0;
    ALuint buffer = 0;
    AudioVoiceState::Play play = AudioVoiceState::Play::Stopped;
    uint32_t serial = 0;
    float gainHF = 1.0f;
    float gainLF = 1.0f;
};

// A cached upload of one clip. The weak pointer lets the clip die while its samples are cached,
// and tells a new clip at the same address from the old one.
struct OpenALAudioBackend::Buffer {
    std::weak_ptr<const AudioClip> clip;
    uint64_t version = 0;
    ALuint buffer = 0;
};

namespace {

// Our frame is left-handed (z forward), OpenAL's right-handed (-z forward).
void ToAL(const Vector3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Forward (0, 0, 1) becomes (0, 0, -1). Positions, velocities and directions all pass through
    // here, so the two frames stay consistent.
    out[2] = -v.z;
}

// Reading the error also clears it. OpenAL holds an error until it is read, so callers clear old
// ones before the calls they want to check.
bool HasError(const char* what) {
    ALenum e = alGetError();
    if (e == AL_NO_ERROR) return false;
    Log::Warning(std::string("[Audio] OpenAL error in ") + what + ": " + std::to_string(e));
    return true;
}

}  // namespace

OpenALAudioBackend::OpenALAudioBackend() : impl_(std::make_unique<Impl>()) {}

OpenALAudioBackend::~OpenALAudioBackend() {
    // Without a context there are no sources or buffers, but a failed Init may still have left a
    // device to close.
    if (!impl_->context) {
        if (impl_->device) alcCloseDevice(impl_->device);
        return;
    }
    alcMakeContextCurrent(impl_->context);
    for (auto& [id, v] : voices_) {
        alSourceStop(v->source);
        // OpenAL refuses to delete a buffer that is attached to a source, so sources are detached
        // and deleted before the buffers.
        alSourcei(v->source, AL_BUFFER, 0);
        alDeleteSources(1, &v->source);
        if (v->filter && impl_->deleteFilters) impl_->deleteFilters(1, &v->filter);
    }
    voices_.clear();
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b->buffer);
    for (ALuint b : orphanBuffers_) alDeleteBuffers(1, &b);
    // A context must not be current when it is destroyed, and the device can close only after its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(impl_->context);
    alcCloseDevice(impl_->device);
}

std::unique_ptr<OpenALAudioBackend> OpenALAudioBackend::OpenDevice(const std::string& deviceName) {
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) return nullptr;
    std::unique_ptr<OpenALAudioBackend> b(new OpenALAudioBackend());
    // Init has already taken the device, so dropping the object on failure closes it.
    if (!b->Init(device, false, 0)) return nullptr;
    return b;
}

std::unique_ptr<OpenALAudioBackend> OpenALAudioBackend::OpenLoopback(int frequency) {
    // Asked of the null device, because the extension is needed to open the loopback device in the
    // first place.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!open) return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device) return nullptr;
    std::unique_ptr<OpenALAudioBackend> b(new OpenALAudioBackend());
    if (!b->Init(device, true, std::clamp(frequency, 8000, 192000))) return nullptr;
    return b;
}

bool OpenALAudioBackend::Init(void* rawDevice, bool loopback, int frequency) {
    auto* device = static_cast<ALCdevice*>(rawDevice);
    // Stored before anything can fail, so the destructor closes the device on every early return.
    impl_->device = device;
    loopback_ = loopback;
    std::vector<ALCint> attrs;
    if (loopback) {
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(device, "alcIsRenderFormatSupportedSOFT"));
        impl_->renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
        // Render relies on stereo float frames, so a device that cannot deliver them at this rate
        // is refused.
        if (!supported || !impl_->renderSamples ||
            !supported(device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            Log::Warning("[Audio] the loopback device cannot render stereo float frames");
            return false;
        }
        attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                 ALC_FLOAT_SOFT,           ALC_FREQUENCY,   frequency};
        frequency_ = frequency;
    }
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) {
        // Plain panning: the same mix on every machine.
        attrs.push_back(ALC_HRTF_SOFT);
        attrs.push_back(ALC_FALSE);
    }
    // The attribute list is made of key and value pairs and must end with a zero.
    attrs.push_back(0);
    impl_->context = alcCreateContext(device, attrs.data());
    if (!impl_->context || !alcMakeContextCurrent(impl_->context)) {
        Log::Warning("[Audio] cannot create an OpenAL context");
        if (impl_->context) alcDestroyContext(impl_->context);
        // Cleared so the destructor takes its path without a context and does not destroy it
        // twice.
        impl_->context = nullptr;
        return false;
    }
    if (!loopback) {
        // A real device may run at its own rate, so the actual one is read back. A loopback device
        // uses the rate asked for.
        ALCint f = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &f);
        if (f > 0) frequency_ = f;
    }
    if (alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        impl_->genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        impl_->deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        impl_->filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        impl_->filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        // Filters are used only when all four functions were found; ApplyFilter does nothing
        // otherwise.
        efx_ = impl_->genFilters && impl_->deleteFilters && impl_->filteri && impl_->filterf;
    }
    if (alIsExtensionPresent("AL_EXT_source_distance_model")) {
        // Lets each source choose its own rolloff curve. Without the extension, the inverse model
        // set below applies to all of them.
        alEnable(AL_SOURCE_DISTANCE_MODEL);
        sourceDistanceModel_ = true;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    // Discards any error left by the setup so that later checks start clean.
    alGetError();
    return true;
}

int OpenALAudioBackend::CreateVoice() {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // 0 stands for no voice, for instance when the device has run out of sources.
    if (alGetError() != AL_NO_ERROR || source == 0) return 0;
    auto v = std::make_unique<Voice>();
    v->source = source;
    // Callers get a running id of our own, not the OpenAL source name.
    int id = next_++;
    voices_[id] = std::move(v);
    return id;
}

void OpenALAudioBackend::DestroyVoice(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = *it->second;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
    // A filter exists only if ApplyFilter made one, which needs all the filter functions, so the
    // pointer is set here.
    if (v.filter) impl_->deleteFilters(1, &v.filter);
    voices_.erase(it);
}

// Returns the clip's shared buffer, uploading it on first use or after its version changed. 0
// means there is nothing to play: no clip, an empty one or a failed upload.
unsigned OpenALAudioBackend::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    if (!clip || clip->empty()) return 0;
    auto& slot = buffers_[clip.get()];
    if (slot) {
        // An expired entry locks to null, which cannot equal the live clip, so a reused address is
        // never taken for a match.
        auto same = slot->clip.lock();
        if (same == clip && slot->version == clip->version()) return slot->buffer;
        // Changed samples or a new clip at a reused address: the old buffer may still be
        // attached to a voice, so it is freed later.
        orphanBuffers_.push_back(slot->buffer);
        slot.reset();
    }
    // 16-bit mono or stereo is what every OpenAL accepts; more channels are folded to mono.
    const auto& data = clip->data();
    int channels = clip->channels();
    int outChannels = channels == 2 ? 2 : 1;
    // Sized in frames times output channels: 1000 stereo frames take 2000 values.
    std::vector<int16_t> pcm(static_cast<size_t>(clip->samples()) * outChannels);
    for (int f = 0; f < clip->samples(); ++f) {
        if (outChannels == 2 || channels == 1) {
            for (int c = 0; c < outChannels; ++c)
                pcm[f * outChannels + c] =
                    static_cast<int16_t>(std::lrint(data[f * channels + c] * 32767.0f));
        } else {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += data[f * channels + c];
            // The channels are averaged, not just summed, to keep the level in range. A
            // four-channel frame of 0.8, 0.4, 0 and 0 gives 0.3, stored as 9830.
            pcm[f] = static_cast<int16_t>(std::lrint(std::clamp(sum / channels, -1.0f, 1.0f) * 32767.0f));
        }
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, outChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->frequency());
    if (HasError("uploading a clip")) {
        if (buffer) alDeleteBuffers(1, &buffer);
        // Removes the empty slot, since EndFrame and the destructor dereference every entry. A
        // later call for this clip tries the upload again.
        buffers_.erase(clip.get());
        return 0;
    }
    slot = std::make_unique<Buffer>();
    slot->clip = clip;
    slot->version = clip->version();
    slot->buffer = buffer;
    return buffer;
}

// The EFX filters are shelves at fixed reference frequencies; the caller hands the shelf gains.
void OpenALAudioBackend::ApplyFilter(Voice& v, float gainHF, float gainLF) {
    // Gains start at 1 on both sides, so a voice that is never filtered never allocates a filter.
    if (!efx_ || (gainHF == v.gainHF && gainLF == v.gainLF)) return;
    v.gainHF = gainHF;
    v.gainLF = gainLF;
    // A reduced high shelf needs a low-pass, a reduced low shelf a high-pass, and both together a
    // band-pass, because a source takes only one direct filter. Gains of 0.5 (high) and 1 (low)
    // end up in the low-pass branch.
    bool lp = gainHF < 1.0f, hp = gainLF < 1.0f;
    if (!lp && !hp) {
        alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        return;
    }
    // Made once per voice, then given a new type and gains as they change.
    if (!v.filter) impl_->genFilters(1, &v.filter);
    if (lp && hp) {
        impl_->filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
        impl_->filterf(v.filter, AL_BANDPASS_GAIN, 1.0f);
        impl_->filterf(v.filter, AL_BANDPASS_GAINHF, std::clamp(gainHF, 0.0f, 1.0f));
        impl_->filterf(v.filter, AL_BANDPASS_GAINLF, std::clamp(gainLF, 0.0f, 1.0f));
    } else if (lp) {
        impl_->filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        impl_->filterf(v.filter, AL_LOWPASS_GAIN, 1.0f);
        impl_->filterf(v.filter, AL_LOWPASS_GAINHF, std::clamp(gainHF, 0.0f, 1.0f));
    } else {
        impl_->filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_HIGHPASS);
        impl_->filterf(v.filter, AL_HIGHPASS_GAIN, 1.0f);
        impl_->filterf(v.filter, AL_HIGHPASS_GAINLF, std::clamp(gainLF, 0.0f, 1.0f));
    }
    // A filter is copied into the source when attached: attach again after every change.
    alSourcei(v.source, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
}

// Brings one voice in line with the wanted state: clip first, then gain, pitch and place, then the
// filter, and playback last so that a sound starts with its settings in place. An unknown id is
// ignored.
void OpenALAudioBackend::UpdateVoice(int voice, const AudioVoiceState& s) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = *it->second;
    using Play = AudioVoiceState::Play;

    uint64_t version = s.clip ? s.clip->version() : 0;
    if (s.clip != v.clip || version != v.clipVersion) {
        // The buffer of a playing source cannot be replaced, so the voice is stopped and detached
        // first.
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.clip = s.clip;
        v.clipVersion = version;
        v.buffer = BufferFor(s.clip);
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(v.buffer));
        // Marks the voice as not started, so a playing state below starts the new samples at the
        // given time. A clip edited while it plays therefore carries on from its position.
        v.play = Play::Stopped;
    }

    alSourcef(v.source, AL_GAIN, std::clamp(s.gain, 0.0f, 1.0f));
    // OpenAL wants a positive pitch, so 0 and below are raised to a tiny value.
    alSourcef(v.source, AL_PITCH, std::clamp(s.pitch, 0.001f, 8.0f));
    alSourcei(v.source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    if (s.spatial) {
        ALfloat p[3], vel[3];
        ToAL(s.position, p);
        ToAL(s.velocity, vel);
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(v.source, AL_POSITION, p);
        alSourcefv(v.source, AL_VELOCITY, vel);
        // The reference distance is kept above zero and the maximum never below it: a minimum of 5
        // with a maximum of 3 uses 5 for both.
        float minD = std::max(s.minDistance, 0.0001f);
        alSourcef(v.source, AL_REFERENCE_DISTANCE, minD);
        alSourcef(v.source, AL_MAX_DISTANCE, std::max(s.maxDistance, minD));
        // With the inverse model and a minimum of 1, a source 4 units away is heard at 1 / (1 + (4
        // - 1)) = 0.25 of its gain.
        alSourcef(v.source, AL_ROLLOFF_FACTOR, 1.0f);
        if (sourceDistanceModel_)
            alSourcei(v.source, AL_DISTANCE_MODEL,
                      s.rolloff == AudioRolloffMode::Linear ? AL_LINEAR_DISTANCE_CLAMPED
                                                            : AL_INVERSE_DISTANCE_CLAMPED);
    } else {
        const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
        // For 2D sound the position is relative to the listener, so zero stays on the listener
        // wherever it goes, and a rolloff of 0 removes distance from the mix. All of these are set
        // on every update because a voice may switch between 2D and 3D.
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcefv(v.source, AL_POSITION, zero);
        alSourcefv(v.source, AL_VELOCITY, zero);
        alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    ApplyFilter(v, s.gainHF, s.gainLF);

    // A changed serial asks for a jump to the given time, even if the voice is already playing.
    bool seek = s.startSerial != v.serial;
    float offset = static_cast<float>(std::max(0.0, s.time));
    switch (s.play) {
        case Play::Playing:
            if (seek || v.play == Play::Stopped) {
                // Stopped first so the offset applies to the next play call, which then begins
                // there.
                alSourceStop(v.source);
                alSourcef(v.source, AL_SEC_OFFSET, offset);
                alSourcePlay(v.source);
            } else if (v.play == Play::Paused) {
                // Playing a paused source resumes it where it was. If it was only prepared while
                // held, the same call starts it from the stored offset.
                alSourcePlay(v.source);
            }
            break;
        case Play::Paused:
            if (v.play == Play::Playing)
                alSourcePause(v.source);
            else if (v.play == Play::Stopped || seek) {
                // Started while held: a stopped source keeps the offset for the next play.
                alSourceStop(v.source);
                alSourcef(v.source, AL_SEC_OFFSET, offset);
            }
            break;
        case Play::Stopped:
            if (v.play != Play::Stopped) alSourceStop(v.source);
            break;
    }
    // Remembered for the next update. This is the state asked for, which can differ from OpenAL's
    // own once a clip reaches its end.
    v.play = s.play;
    v.serial = s.startSerial;
    alGetError();
}

void OpenALAudioBackend::UpdateListener(const AudioListenerState& l) {
    ALfloat p[3];
    ToAL(l.position, p);
    // The axes are rotated in our frame and only then converted, so the rotation itself needs no
    // change of handedness.
    Vector3 fwd = l.rotation * Vector3::forward();
    Vector3 up = l.rotation * Vector3::up();
    ALfloat f[3], u[3];
    ToAL(fwd, f);
    ToAL(up, u);
    // OpenAL expects the forward vector first, then up, in one array of six.
    const ALfloat orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
    const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
    alListenerfv(AL_POSITION, p);
    // Kept at zero here; AudioSystem hands the listener's motion to the sources instead.
    alListenerfv(AL_VELOCITY, zero);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, std::max(0.0f, l.gain));
    alGetError();
}

// Frees buffers whose clip is gone or whose samples were replaced. It runs after all voices are
// updated, when those that moved to a new buffer have let go of the old one.
void OpenALAudioBackend::EndFrame() {
    auto inUse = [this](ALuint b) {
        for (auto& [id, v] : voices_)
            if (v->buffer == b) return true;
        return false;
    };
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second->clip.expired() && !inUse(it->second->buffer)) {
            alDeleteBuffers(1, &it->second->buffer);
            // Erasing returns the next entry, so the loop advances by itself only when nothing is
            // removed.
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
    orphanBuffers_.erase(std::remove_if(orphanBuffers_.begin(), orphanBuffers_.end(),
                                        [&](ALuint b) {
                                            // Still attached to some voice, so it stays in the
                                            // list and is looked at again next frame.
                                            if (inUse(b)) return false;
                                            alDeleteBuffers(1, &b);
                                            return true;
                                        }),
                         orphanBuffers_.end());
    alGetError();
}

// `out` must hold two floats per frame, as Init fixed the format to stereo: 512 frames need 1024
// floats. Answers false and writes nothing on a real device.
bool OpenALAudioBackend::Render(float* out, int frames) {
    if (!loopback_ || !impl_->renderSamples || !out || frames <= 0) return false;
    impl_->renderSamples(impl_->device, out, frames);
    return true;
}

int OpenALAudioBackend::playingVoiceCount() const {
    int n = 0;
    for (auto& [id, v] : voices_) {
        ALint state = 0;
        // Asks OpenAL and not the stored state, because a clip that ran to its end has stopped
        // there while the voice may still be marked as playing.
        alGetSourcei(v->source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) ++n;
    }
    return n;
}

}  // namespace engine

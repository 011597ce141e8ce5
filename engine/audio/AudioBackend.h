#pragma once
// What the audio layer asks of an output: voices that play clips with a gain, pitch, place
// and filter, and one listener. Sources keep their own playing state and play position, so a
// backend only follows; the silent backend follows nothing and the game cannot tell.
#include <cstdint>
#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class AudioClip;

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

struct AudioVoiceState {
    enum class Play { Stopped, Playing, Paused };

    std::shared_ptr<const AudioClip> clip;
    Play play = Play::Stopped;
    // Grows on every start or seek: the backend then jumps to `time`.
    uint32_t startSerial = 0;
    double time = 0.0;  // seconds into the clip
    bool loop = false;
    float gain = 1.0f;   // 0..1, every volume, mute and mixer level applied
    float pitch = 1.0f;  // > 0 (a held source is Paused instead)
    bool spatial = false;
    Vector3 position;
    Vector3 velocity;  // already scaled by the source's Doppler level, relative to the listener
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    AudioRolloffMode rolloff = AudioRolloffMode::Logarithmic;
    // Shelf gains of the source's filters: high frequencies (low-pass) and low (high-pass).
    float gainHF = 1.0f;
    float gainLF = 1.0f;
};

struct AudioListenerState {
    Vector3 position;
    Quaternion rotation;
    float gain = 1.0f;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // True when nothing is heard (no device).
    virtual bool silent() const = 0;

    // Voice ids are > 0. A backend out of voices may answer 0: the source then plays unheard.
    virtual int CreateVoice() = 0;
    virtual void DestroyVoice(int voice) = 0;
    virtual void UpdateVoice(int voice, const AudioVoiceState& state) = 0;
    virtual void UpdateListener(const AudioListenerState& listener) = 0;
    // End of the audio frame: a backend may free what is no longer used.
    virtual void EndFrame() {}
};

}  // namespace engine

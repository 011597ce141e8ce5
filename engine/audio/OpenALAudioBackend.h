#pragma once
// Output through OpenAL Soft: one AL source per voice, EFX filters for the low- and high-pass
// filters, per-source distance models. Opens the system's default device, or a loopback
// device that renders into memory (no sound card needed).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class OpenALAudioBackend : public AudioBackend {
public:
    ~OpenALAudioBackend() override;

    // The named device, or the default one for an empty name. Null when none can be opened.
    static std::unique_ptr<OpenALAudioBackend> OpenDevice(const std::string& deviceName = {});
    // A device with no output that renders stereo float frames on request (Render). Null when
    // the library lacks loopback rendering.
    static std::unique_ptr<OpenALAudioBackend> OpenLoopback(int frequency = 44100);

    const char* name() const override { return loopback_ ? "openal-loopback" : "openal"; }
    bool silent() const override { return false; }
    int CreateVoice() override;
    void DestroyVoice(int voice) override;
    void UpdateVoice(int voice, const AudioVoiceState& state) override;
    void UpdateListener(const AudioListenerState& listener) override;
    void EndFrame() override;

    // Loopback only: renders `frames` stereo frames (2 floats each) into `out`.
    bool Render(float* out, int frames);
    int frequency() const { return frequency_; }
    bool hasFilters() const { return efx_; }
    // Voices whose state says playing and whose AL source is playing.
    int playingVoiceCount() const;

private:
    struct Voice;
    struct Buffer;
    struct Impl;
    OpenALAudioBackend();
    bool Init(void* device, bool loopback, int frequency);
    unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void ApplyFilter(Voice& v, float gainHF, float gainLF);

    std::unique_ptr<Impl> impl_;
    std::map<int, std::unique_ptr<Voice>> voices_;
    std::map<const AudioClip*, std::unique_ptr<Buffer>> buffers_;
    std::vector<unsigned> orphanBuffers_;
    int next_ = 1;
    int frequency_ = 44100;
    bool loopback_ = false;
    bool efx_ = false;
    bool sourceDistanceModel_ = false;
};

}  // namespace engine

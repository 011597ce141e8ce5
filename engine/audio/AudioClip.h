#pragma once
// Sound data: PCM samples as floats in [-1, 1], interleaved by channel. Loaded from content/
// (.wav or .ogg) through Resources::Load<AudioClip>("audio/horn"), or made in code.
//
// A clip that is missing or cannot be decoded loads as an empty, silent clip (one error log),
// so a bad file never takes a sound or the game down with it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"

namespace engine {

class AudioClip : public Asset {
public:
    ~AudioClip() override;

    // A clip of `lengthSamples` frames of silence. Channels are clamped to 1..8 and the
    // rate to 1000..192000 Hz.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels,
                                             int frequency);
    // A clip holding the given interleaved samples (a trailing partial frame is dropped).
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> interleaved,
                                                  int channels, int frequency);
    // An empty clip (length 0) that plays as silence.
    static std::shared_ptr<AudioClip> Silent(std::string name);
    // Decodes a WAV, OGG or FLAC file. Null (after one error log) when it cannot be read.
    static std::shared_ptr<AudioClip> LoadFromFile(const std::filesystem::path& file, std::string name);

    // The loader behind Resources::Load<AudioClip>: content/<path> when it names a file,
    // else content/<path>.wav, then content/<path>.ogg. Registered automatically.
    static std::shared_ptr<AudioClip> LoadResource(const std::string& path);
    static void RegisterLoader();

    // Length in seconds.
    float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0.0f; }
    // Frames (samples per channel).
    int samples() const { return samples_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    bool empty() const { return samples_ == 0; }

    // Copies interleaved samples in or out, starting at frame `offsetSamples`. Writes past the
    // end are cut; false when the offset is outside the clip.
    bool SetData(const float* data, size_t count, int offsetSamples);
    bool GetData(float* out, size_t count, int offsetSamples) const;
    const std::vector<float>& data() const { return data_; }

    // Grows whenever the samples change, so a backend knows to upload them again.
    uint64_t version() const { return version_; }

private:
    AudioClip() = default;
    std::vector<float> data_;
    int samples_ = 0;
    int channels_ = 1;
    int frequency_ = 44100;
    uint64_t version_ = 1;
};

}  // namespace engine

/*
 * Builds sound clips from code, raw samples or decoded files. A load runs from LoadResource, which
 * finds the file, through LoadFromFile, which decodes it with libsndfile, to FromSamples, which
 * makes the floats finite and holds them within -1..1. When no file is found or decoding fails,
 * LoadResource falls back to Silent, so it does not answer null. Two units are in use: lengths and
 * offsets count frames, while data_ and the count arguments count single floats.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

namespace {

// A leading dot is not an extension: ".hidden" stays whole, while "audio/horn.wav" gives "horn".
std::string LastSegment(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

// Loaders are kept across resets, so one registration at start-up is enough.
[[maybe_unused]] const bool kLoaderRegistered = (AudioClip::RegisterLoader(), true);

}  // namespace

AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels,
                                             int frequency) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name = std::move(name);
    clip->channels_ = std::clamp(channels, 1, 8);
    clip->frequency_ = std::clamp(frequency, 1000, 192000);
    clip->samples_ = std::max(0, lengthSamples);
    // Widened before the multiply, since frames times channels can exceed an int.
    clip->data_.assign(static_cast<size_t>(clip->samples_) * clip->channels_, 0.0f);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> interleaved,
                                                  int channels, int frequency) {
    // Starting from an empty clip gives the clamped channel count, which the frame count must use.
    auto clip = Create(std::move(name), 0, channels, frequency);
    // Seven floats in two channels make 3 frames, so 6 floats are kept.
    size_t frames = interleaved.size() / clip->channels_;
    interleaved.resize(frames * clip->channels_);
    for (float& s : interleaved) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    clip->data_ = std::move(interleaved);
    clip->samples_ = static_cast<int>(frames);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name) {
    return Create(std::move(name), 0, 1, 22050);
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::filesystem::path& file, std::string name) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        // libsndfile reports a failed open through the null handle.
        Log::Error("[Audio] cannot decode clip \"" + file.filename().string() +
                   "\": " + sf_strerror(nullptr));
        return nullptr;
    }
    // A sane upper bound keeps a corrupt header from asking for gigabytes.
    constexpr sf_count_t kMaxFrames = 48000LL * 60 * 10;
    // Checked before the buffer is allocated. The channel and rate limits equal those in Create,
    // so its clamps change nothing here.
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 192000 ||
        info.frames < 0 || info.frames > kMaxFrames) {
        sf_close(sf);
        Log::Error("[Audio] clip \"" + file.filename().string() + "\" has an unsupported format");
        return nullptr;
    }
    std::vector<float> data(static_cast<size_t>(info.frames) * info.channels);
    sf_count_t got = data.empty() ? 0 : sf_readf_float(sf, data.data(), info.frames);
    sf_close(sf);
    if (got < 0) got = 0;
    // A truncated file can yield fewer frames than its header claims; the unread tail is cut off.
    data.resize(static_cast<size_t>(got) * info.channels);
    return FromSamples(std::move(name), std::move(data), info.channels, info.samplerate);
}

std::shared_ptr<AudioClip> AudioClip::LoadResource(const std::string& path) {
    std::optional<std::filesystem::path> file;
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    // Only a dot after the last slash counts: "my.dir/horn" has no extension, while "horn.wav" is
    // tried as it stands first.
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension) file = Resources::Find(path);
    if (!file) file = Resources::Find(path + ".wav");
    if (!file) file = Resources::Find(path + ".ogg");

    std::shared_ptr<AudioClip> clip;
    if (!file) {
        Log::Error("[Audio] no clip \"" + path + "\" in the content folder; using silence");
    } else {
        clip = LoadFromFile(*file, LastSegment(path));
    }
    if (!clip) clip = Silent(LastSegment(path));
    clip->path = path;
    return clip;
}

void AudioClip::RegisterLoader() {
    Resources::RegisterLoader<AudioClip>([](const std::string& path) { return LoadResource(path); });
}

// In stereo, frame 100 starts at float 200. An offset equal to the length is accepted and copies
// nothing.
bool AudioClip::SetData(const float* data, size_t count, int offsetSamples) {
    if (!data || offsetSamples < 0 || offsetSamples > samples_) return false;
    size_t start = static_cast<size_t>(offsetSamples) * channels_;
    // The offset check above keeps this subtraction from wrapping below zero.
    size_t n = std::min(count, data_.size() - start);
    for (size_t i = 0; i < n; ++i) {
        float s = data[i];
        data_[start + i] = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    }
    ++version_;
    return true;
}

bool AudioClip::GetData(float* out, size_t count, int offsetSamples) const {
    if (!out || offsetSamples < 0 || offsetSamples > samples_) return false;
    size_t start = static_cast<size_t>(offsetSamples) * channels_;
    size_t n = std::min(count, data_.size() - start);
    std::memcpy(out, data_.data() + start, n * sizeof(float));
    // The part past the clip's end is zeroed, so on success the whole output buffer is written.
    if (n < count) std::memset(out + n, 0, (count - n) * sizeof(float));
    return true;
}

}  // namespace engine

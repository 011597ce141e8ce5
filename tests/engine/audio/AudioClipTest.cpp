/*
 * Checks how sound files become AudioClip objects and how sample data is read and written. Real
 * WAV and Ogg files are written with libsndfile into the test folder and loaded back through
 * Resources, which caches results, failed ones included. Other tests work on clips made in memory,
 * or load the shipped vehicle sounds and check their format. Lengths and offsets are in frames,
 * while the data itself is interleaved, one float per channel.
 */
#include <sndfile.h>

#include "AudioTestUtil.h"

using namespace engine;

namespace {

// Takes interleaved samples and writes size / channels frames. The encoding comes from `format`,
// not from the file's extension, so the two must be kept in step by the caller.
void WriteSound(const std::filesystem::path& file, int format, int channels, int rate,
                const std::vector<float>& s) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / channels));
    // Closing finishes the header and flushes the data, so it has to happen before the clip is
    // loaded.
    sf_close(f);
}

}  // namespace

TEST_F(AudioTest, ClipsLoadFromWavAndOggWithTheirFormat) {
    // 2 * 11025 floats are 11025 stereo frames, which at 22050 Hz last 0.5 s.
    std::vector<float> stereo(2 * 11025, 0.25f);
    WriteSound(dir_ / "audio/stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, stereo);
    std::vector<float> mono(44100, 0.0f);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.3f * std::sin(i * 0.05f);
    WriteSound(dir_ / "audio/mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, mono);

    LogCapture logs;
    auto wav = Resources::Load<AudioClip>("audio/stereo");
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->name, "stereo");
    EXPECT_EQ(wav->path, "audio/stereo");
    EXPECT_EQ(wav->channels(), 2);
    EXPECT_EQ(wav->frequency(), 22050);
    EXPECT_EQ(wav->samples(), 11025);
    EXPECT_FLOAT_EQ(wav->length(), 0.5f);
    // Index 1 is the right channel of the first frame. The tolerance allows for rounding to 16
    // bits.
    EXPECT_NEAR(wav->data()[1], 0.25f, 1e-3f);

    // A path may carry its extension or leave it out; the clip's name drops it either way.
    auto ogg = Resources::Load<AudioClip>("audio/mono.ogg");
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->name, "mono");
    EXPECT_EQ(ogg->channels(), 1);
    EXPECT_EQ(ogg->frequency(), 44100);
    EXPECT_NEAR(ogg->length(), 1.0f, 0.01f);
    EXPECT_EQ(logs.Count(LogLevel::Error), 0);
    EXPECT_EQ(Resources::Load<AudioClip>("audio/stereo"), wav);  // cached
}

TEST_F(AudioTest, MissingOrBrokenClipGivesOneErrorAndASilentClip) {
    WriteFile("audio/broken.wav", "RIFF\x10\0\0\0WAVEjunkjunkjunk");
    WriteFile("audio/empty.ogg", "");
    // Three ways to fail: no file, a file with junk in it and a file of zero bytes. Each gives a
    // usable empty clip rather than null.
    for (const char* path : {"audio/nothing_here", "audio/broken", "audio/empty"}) {
        SCOPED_TRACE(path);
        LogCapture logs;
        auto clip = Resources::Load<AudioClip>(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->empty());
        EXPECT_EQ(clip->length(), 0.0f);
        EXPECT_EQ(logs.Count(LogLevel::Error), 1);
        EXPECT_EQ(Resources::Load<AudioClip>(path), clip);
        EXPECT_EQ(logs.Count(LogLevel::Error), 1);  // once, not on every use
    }
    LogCapture logs;
    EXPECT_EQ(Resources::Load<AudioClip>("../outside"), nullptr);  // unsafe paths never reach a file
}

TEST_F(AudioTest, ClipDataIsCopiedInAndOutWithinBounds) {
    auto clip = AudioClip::Create("c", 4, 2, 8000);
    EXPECT_EQ(clip->data().size(), 8u);
    uint64_t v = clip->version();
    const float in[4] = {0.5f, -2.0f, NAN, 0.25f};
    // The offset counts frames, so 3 means float 6 of 8. Only 0.5 and -2 fit, and the NAN is never
    // written.
    EXPECT_TRUE(clip->SetData(in, 4, 3));  // one frame left: only two values land
    EXPECT_GT(clip->version(), v);
    float out[4];
    // Reading from frame 2 fetches floats 4 to 7: two untouched zeros, then the two values just
    // written.
    EXPECT_TRUE(clip->GetData(out, 4, 2));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], 0.5f);
    EXPECT_EQ(out[3], -1.0f);  // clamped
    // Offsets past the end or below zero are refused with false instead of being clipped.
    EXPECT_FALSE(clip->SetData(in, 4, 5));
    EXPECT_FALSE(clip->GetData(out, 4, -1));
    auto odd = AudioClip::FromSamples("odd", {0.1f, 0.2f, 0.3f}, 2, 8000);
    // Three floats in two channels hold one whole frame; the odd one isn't counted.
    EXPECT_EQ(odd->samples(), 1);
}

TEST(AudioContent, EveryVehicleClipShipsAndDecodes) {
    // This test doesn't use the AudioTest fixture, so it points Resources at the shipped content
    // and resets the engine itself.
    engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    engine::PlayerLoop::ResetAll();
    const char* names[] = {
        "engine_idle",  "engine_low",  "engine_medium", "engine_high",     "engine_start",    "gear_shift_1",
        "gear_shift_2", "crash_1",     "crash_2",       "crash_3",         "skid_asphalt",    "skid_grass",
        "skid_sand",    "skid_gravel", "wind",          "brake",           "reverse",         "turbo",
        "blow_off_1",   "blow_off_2",  "nitrous",       "exhaust_flame_1", "exhaust_flame_2", "horn",
        "indicator",    "bump",        "wheel_deflate", "wheel_inflate",   "wheel_flat"};
    // One capture spans the whole list, so the final count catches an error from any of the clips.
    engine::LogCapture logs;
    for (const char* n : names) {
        SCOPED_TRACE(n);
        auto clip = engine::Resources::Load<engine::AudioClip>(std::string("audio/") + n);
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->empty());
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 22050);
        EXPECT_LE(clip->length(), 3.0f);
    }
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
    engine::PlayerLoop::ResetAll();
}

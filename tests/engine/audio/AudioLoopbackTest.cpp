/*
 * Plays a two-tone clip through the loopback output, first dry and then behind a low-pass filter,
 * and compares how strong each tone is in the rendered samples. Measuring wet against dry, not
 * against fixed levels, cancels whatever gain the output applies to both. A frame is stepped
 * between changing a source and rendering, so that the change reaches its voice. Without loopback
 * or EFX support the test skips.
 */
#include <cmath>
#include <vector>

#include "AudioTestUtil.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OpenALAudioBackend.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

constexpr int kRate = 44100;

// Energy of one frequency in a mono signal (Goertzel).
double ToneEnergy(const std::vector<float>& x, double hz) {
    double w = 2.0 * M_PI * hz / kRate, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / x.size();
}

// A low tone and a high tone mixed: 300 Hz and 9 kHz.
std::shared_ptr<AudioClip> TwoTones() {
    // Both tones have a whole number of cycles in the one-second clip, so the loop joins smoothly
    // and neither tone leaks into the other's measurement.
    std::vector<float> s(kRate);
    for (int i = 0; i < kRate; ++i)
        s[i] = 0.3f * std::sin(2 * M_PI * 300.0 * i / kRate) + 0.3f * std::sin(2 * M_PI * 9000.0 * i / kRate);
    return AudioClip::FromSamples("two-tones", std::move(s), 1, kRate);
}

// One second through the loopback device, left channel.
std::vector<float> RenderSecond(OpenALAudioBackend& out) {
    std::vector<float> stereo(2 * kRate);
    // The last block is short: 44100 - 43 * 1024 = 68 frames. Offsets are doubled because a frame
    // holds a left and a right sample.
    for (int done = 0; done < kRate; done += 1024)
        out.Render(stereo.data() + 2 * done, std::min(1024, kRate - done));
    std::vector<float> left(kRate);
    for (int i = 0; i < kRate; ++i) left[i] = stereo[2 * i];
    return left;
}

}  // namespace

TEST_F(AudioTest, LoopbackRenderLosesHighFrequenciesThroughALowPassFilter) {
    if (!AudioSystem::OpenLoopback(kRate)) GTEST_SKIP() << "no loopback rendering in this OpenAL";
    auto* out = AudioSystem::openALBackend();
    ASSERT_NE(out, nullptr);
    if (!out->hasFilters()) GTEST_SKIP() << "no EFX filters";
    GameObject::Create("ears")->AddComponent<AudioListener>();
    auto* src = GameObject::Create("src")->AddComponent<AudioSource>();
    src->set_clip(TwoTones());
    src->set_loop(true);

    src->Play();
    PlayerLoop::Step(1);
    EXPECT_EQ(out->playingVoiceCount(), 1);
    auto dry = RenderSecond(*out);

    auto* lp = src->gameObject()->AddComponent<AudioLowPassFilter>();
    lp->set_cutoffFrequency(1000.0f);
    src->Play();
    PlayerLoop::Step(1);
    auto wet = RenderSecond(*out);

    double lowDry = ToneEnergy(dry, 300), highDry = ToneEnergy(dry, 9000);
    double lowWet = ToneEnergy(wet, 300), highWet = ToneEnergy(wet, 9000);
    ASSERT_GT(highDry, 0.0);
    EXPECT_GT(lowDry, 0.0);
    // The energies are squared magnitudes, so a factor of 0.1 is a 10 dB drop and 0.5 about 3 dB.
    EXPECT_LT(highWet, highDry * 0.1) << "high-frequency energy should drop";
    EXPECT_GT(lowWet, lowDry * 0.5) << "the low tone should pass";

    // Stopped sources fall silent.
    src->Stop();
    PlayerLoop::Step(1);
    auto quiet = RenderSecond(*out);
    double sum = 0;
    for (float v : quiet) sum += v * v;
    EXPECT_LT(sum, 1e-6);
}

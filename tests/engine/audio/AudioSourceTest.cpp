/*
 * Drives audio sources frame by frame on the silent output and checks both what a source reports
 * and what its voice was told. Calls such as Play, Pause and Stop change the source's own answers
 * at once, while voices, gains and filter values are read after the next stepped frame. Time moves
 * by a fixed step, so playback positions can be worked out by counting frames. The frame in which
 * playback starts or resumes adds no time, which is why many step counts are written as 1 + n.
 */
#include "AudioTestUtil.h"
#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 50.0f;  // exact steps: 50 frames make one second

// The source is added to an active object before it has a clip, so play on awake finds nothing to
// start and tests call Play themselves. The clip may be null, for sources that play just one-shots
// or nothing.
AudioSource* MakeSource(const std::string& name, std::shared_ptr<AudioClip> clip, bool loop = false) {
    GameObject* go = GameObject::Create(name);
    auto* src = go->AddComponent<AudioSource>();
    src->set_clip(std::move(clip));
    src->set_loop(loop);
    return src;
}

}  // namespace

TEST_F(AudioTest, SourcePlaysKeepsTimeAndEndsWithItsClip) {
    auto* src = MakeSource("a", Tone("t", 0.5f));
    EXPECT_FALSE(src->isPlaying());  // play on awake found no clip yet
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    PlayerLoop::Step(1, kDt);  // the frame it started in
    EXPECT_FLOAT_EQ(src->time(), 0.0f);
    // 10 frames of 0.02 s give 0.2 s; the 15 below bring the total to 25 frames, exactly the
    // clip's 0.5 s.
    PlayerLoop::Step(10, kDt);
    EXPECT_NEAR(src->time(), 0.2f, 1e-4f);
    EXPECT_TRUE(src->isPlaying());
    ASSERT_NE(src->voice(), 0);
    const AudioVoiceState* v = silent().voice(src->voice());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->play, AudioVoiceState::Play::Playing);
    EXPECT_EQ(v->clip, src->clip());

    PlayerLoop::Step(15, kDt);  // 0.5 s reached: the clip ends, time back to 0, voice given back
    EXPECT_FALSE(src->isPlaying());
    EXPECT_FLOAT_EQ(src->time(), 0.0f);
    EXPECT_EQ(src->voice(), 0);
    EXPECT_EQ(silent().voiceCount(), 0);
}

TEST_F(AudioTest, LoopWrapsStopRewindsPauseHolds) {
    auto* src = MakeSource("loop", Tone("t", 0.5f), true);
    src->Play();
    PlayerLoop::Step(1 + 30, kDt);  // 0.6 s into a 0.5 s loop
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.1f, 1e-4f);

    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    PlayerLoop::Step(10, kDt);
    EXPECT_NEAR(src->time(), 0.1f, 1e-4f);
    // A paused source keeps its voice, unlike a stopped one, which gives it back.
    EXPECT_EQ(silent().voice(src->voice())->play, AudioVoiceState::Play::Paused);
    src->UnPause();
    EXPECT_TRUE(src->isPlaying());
    // The resuming frame adds nothing, then 5 * 0.02 moves the position from 0.1 to 0.2.
    PlayerLoop::Step(1 + 5, kDt);
    EXPECT_NEAR(src->time(), 0.2f, 1e-4f);

    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->time(), 0.0f);
    // Stop has already cleared the playing flag and the time; the voice is checked after a further
    // frame.
    PlayerLoop::Step(1, kDt);
    EXPECT_EQ(src->voice(), 0);

    src->set_time(0.3f);  // play from a set time
    src->Play();
    // Starts at 0.3 and adds 5 * 0.02, giving 0.4, so Play on a stopped source keeps a position
    // set beforehand.
    PlayerLoop::Step(1 + 5, kDt);
    EXPECT_NEAR(src->time(), 0.4f, 1e-4f);
    src->Play();  // again while playing: from the start
    EXPECT_EQ(src->time(), 0.0f);
}

// Clip time advances by frame time multiplied by pitch: 10 * 0.02 * 2 = 0.4. With pitch 0 the
// source still counts as playing, but its voice is paused and keeps a positive pitch.
TEST_F(AudioTest, PitchScalesTimeAndZeroHoldsSilentWhilePlaying) {
    auto* src = MakeSource("p", Tone("t", 2.0f), true);
    src->Play();
    src->set_pitch(2.0f);
    PlayerLoop::Step(1 + 10, kDt);
    EXPECT_NEAR(src->time(), 0.4f, 1e-4f);
    src->set_pitch(0.0f);
    PlayerLoop::Step(10, kDt);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.4f, 1e-4f);
    const AudioVoiceState* v = silent().voice(src->voice());
    EXPECT_EQ(v->play, AudioVoiceState::Play::Paused);
    EXPECT_GT(v->pitch, 0.0f);  // never a zero pitch at the output
    src->set_pitch(1.0f);
    // Leaving zero pitch behaves like a resume: one frame without progress, then 5 * 0.02 on top
    // of 0.4.
    PlayerLoop::Step(1 + 5, kDt);
    EXPECT_NEAR(src->time(), 0.5f, 1e-4f);
}

TEST_F(AudioTest, PropertiesAreKeptInRange) {
    auto* src = MakeSource("r", nullptr);
    // Volume is clamped to 0..1, and NAN becomes 0 so that it cannot spread into the gain
    // calculation.
    struct Case {
        float in, volume;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {NAN, 0.0f}};
    for (auto c : cases) {
        src->set_volume(c.in);
        EXPECT_EQ(src->volume(), c.volume) << c.in;
    }
    // The other setters clamp too: pitch 9 becomes 3, priority 999 becomes 256, and a negative
    // minimum distance becomes 0.
    src->set_pitch(9.0f);
    EXPECT_EQ(src->pitch(), 3.0f);
    src->set_priority(999);
    EXPECT_EQ(src->priority(), 256);
    src->set_spatialBlend(2.0f);
    EXPECT_EQ(src->spatialBlend(), 1.0f);
    src->set_minDistance(-1.0f);
    EXPECT_EQ(src->minDistance(), 0.0f);
    src->set_dopplerLevel(0.5f);
    EXPECT_EQ(src->dopplerLevel(), 0.5f);
    LogCapture logs;
    src->Play();  // no clip: nothing, no error
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(logs.Count(LogLevel::Error), 0);
}

// The voice gain is a product of the source volume, the group's linear gain and the listener
// volume, and mute forces it to zero. A frame is stepped after each change because the voice is
// updated there.
TEST_F(AudioTest, MixerDecibelsListenerVolumeAndMuteReachTheOutputGain) {
    auto mixer = AudioMixer::Create("Game", {{"Master", "", 0.0f}, {"SFX", "Master", 0.0f}},
                                    {{"Master", "Master"}, {"SFX", "SFX"}});
    GameObject::Create("ears")->AddComponent<AudioListener>();
    auto* src = MakeSource("engine", Tone("t", 1.0f), true);
    src->set_outputAudioMixerGroup(mixer->FindGroup("SFX"));
    src->set_volume(0.8f);
    src->Play();
    mixer->SetFloat("SFX", -6.0206f);
    PlayerLoop::Step(1, kDt);
    // 0.8 source volume times 0.5 for -6.0206 dB is 0.4.
    EXPECT_NEAR(silent().voice(src->voice())->gain, 0.4f, 1e-4f);

    mixer->SetFloat("Master", -80.0f);
    PlayerLoop::Step(1, kDt);
    EXPECT_EQ(silent().voice(src->voice())->gain, 0.0f);
    // Master goes back to 0 dB, so the next result shows the listener volume alone: 0.4 * 0.5 =
    // 0.2.
    mixer->ClearFloat("Master");

    AudioListener::set_volume(0.5f);
    PlayerLoop::Step(1, kDt);
    EXPECT_NEAR(silent().voice(src->voice())->gain, 0.2f, 1e-4f);
    src->set_ignoreListenerVolume(true);
    PlayerLoop::Step(1, kDt);
    EXPECT_NEAR(silent().voice(src->voice())->gain, 0.4f, 1e-4f);

    src->set_mute(true);
    PlayerLoop::Step(1, kDt);
    EXPECT_EQ(silent().voice(src->voice())->gain, 0.0f);
    EXPECT_TRUE(src->isPlaying());  // muted sources still play on
}

TEST_F(AudioTest, ListenerPauseHoldsSourcesThatDoNotIgnoreIt) {
    auto* held = MakeSource("held", Tone("t", 2.0f), true);
    auto* free = MakeSource("free", Tone("t", 2.0f), true);
    free->set_ignoreListenerPause(true);
    held->Play();
    free->Play();
    PlayerLoop::Step(1, kDt);
    // The listener pause is static and holds every source that does not ignore it. Both sources
    // have run just their starting frame by now, so the held one stays at 0 yet still reports that
    // it is playing.
    AudioListener::set_pause(true);
    PlayerLoop::Step(10, kDt);
    EXPECT_EQ(held->time(), 0.0f);
    EXPECT_TRUE(held->isPlaying());
    EXPECT_NEAR(free->time(), 0.2f, 1e-4f);
    AudioListener::set_pause(false);
    // The held source spends one frame resuming and then advances 10 * 0.02 = 0.2 s.
    PlayerLoop::Step(1 + 10, kDt);
    EXPECT_NEAR(held->time(), 0.2f, 1e-4f);
}

TEST_F(AudioTest, OneShotsPlayOverTheClipAndEndByThemselves) {
    auto* src = MakeSource("gear", Tone("loop", 1.0f), true);
    src->Play();
    src->PlayOneShot(Tone("shift", 0.2f), 0.5f);
    EXPECT_EQ(src->oneShotCount(), 1);
    // Nine counted frames reach 0.18 s of the 0.2 s one-shot, so it is still alive; the single
    // frame stepped below ends it and frees its voice.
    PlayerLoop::Step(1 + 9, kDt);
    EXPECT_EQ(src->oneShotCount(), 1);
    EXPECT_EQ(silent().voiceCount(), 2);
    PlayerLoop::Step(1, kDt);
    EXPECT_EQ(src->oneShotCount(), 0);
    EXPECT_EQ(silent().voiceCount(), 1);
    EXPECT_NEAR(src->time(), 0.2f, 1e-4f);  // the clip went on untouched

    // A source with only one-shots plays while they last; Stop ends them.
    auto* horn = MakeSource("horn", nullptr);
    horn->PlayOneShot(Tone("beep", 1.0f));
    EXPECT_TRUE(horn->isPlaying());
    // No frame is stepped here: one-shots count as playing as soon as they are requested and are
    // gone as soon as Stop returns.
    horn->Stop();
    EXPECT_FALSE(horn->isPlaying());
    EXPECT_EQ(horn->oneShotCount(), 0);
}

TEST_F(AudioTest, OneShotSourceObjectGoesWhenItsClipEnds) {
    // The vehicle factory's pattern: play now, remove the object after the clip's length.
    auto clip = Tone("crash", 0.3f);
    auto* src = MakeSource("Crash Sound AudioSource", clip);
    src->Play();
    // The object is watched through a Ref, which turns false once it is destroyed. The raw source
    // pointer must not be used after that.
    Ref<GameObject> go(src->gameObject());
    Object::Destroy(go.get(), clip->length());
    // 13 frames are 0.26 s, short of the 0.3 s delay; 4 more make 0.34 s, past it.
    PlayerLoop::Step(1 + 12, kDt);
    ASSERT_TRUE(go);
    EXPECT_TRUE(src->isPlaying());
    PlayerLoop::Step(4, kDt);
    EXPECT_FALSE(go);
    EXPECT_EQ(silent().voiceCount(), 0);
    EXPECT_TRUE(AudioSystem::sources().empty());
}

// Deactivating the object gives up the voice but remembers the position and that it was playing.
// The 10 frames spent inactive add nothing: 0.2 s before, then 5 * 0.02 after the resuming frame,
// makes 0.3.
TEST_F(AudioTest, SwitchedOffAndOnTheSourceResumesWhereItWas) {
    auto* src = MakeSource("idle", Tone("t", 2.0f), true);
    src->Play();
    PlayerLoop::Step(1 + 10, kDt);
    src->gameObject()->SetActive(false);
    EXPECT_FALSE(src->isPlaying());
    PlayerLoop::Step(10, kDt);
    EXPECT_EQ(silent().voiceCount(), 0);
    src->gameObject()->SetActive(true);
    EXPECT_TRUE(src->isPlaying());
    PlayerLoop::Step(1 + 5, kDt);
    EXPECT_NEAR(src->time(), 0.3f, 1e-4f);
    EXPECT_EQ(silent().voice(src->voice())->play, AudioVoiceState::Play::Playing);

    LogCapture logs;
    src->set_enabled(false);
    src->Play();  // refused on a disabled source
    EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "disabled audio source"), 1);
}

TEST_F(AudioTest, PlayOnAwakeStartsOnEnableAndCopies) {
    GameObject* go = GameObject::Create("tmpl");
    // The object is inactive while the source is set up, so the clip is already in place when
    // activation triggers play on awake.
    go->SetActive(false);
    auto* src = go->AddComponent<AudioSource>();
    src->set_clip(Tone("t", 1.0f));
    src->set_loop(true);
    src->set_volume(0.25f);
    EXPECT_FALSE(src->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(src->isPlaying());

    // The copy is made from an active object and starts by itself, with the clip, volume and loop
    // flag carried over.
    GameObject* copy = Instantiate(go);
    auto* c = copy->GetComponent<AudioSource>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isPlaying());
    EXPECT_EQ(c->clip(), src->clip());
    EXPECT_EQ(c->volume(), 0.25f);
    EXPECT_TRUE(c->loop());

    auto* quiet = MakeSource("quiet", nullptr);
    quiet->gameObject()->SetActive(false);
    // With the flag off, enabling the object with a clip in place leaves the source silent.
    quiet->set_playOnAwake(false);
    quiet->set_clip(Tone("t", 1.0f));
    quiet->gameObject()->SetActive(true);
    EXPECT_FALSE(quiet->isPlaying());
}

TEST_F(AudioTest, SpatialSettingsFiltersAndPlaceReachTheVoice) {
    GameObject::Create("ears")->AddComponent<AudioListener>();
    auto* src = MakeSource("s", Tone("t", 1.0f), true);
    src->set_spatialBlend(1.0f);
    src->set_minDistance(5.0f);
    src->set_maxDistance(50.0f);
    src->set_rolloffMode(AudioRolloffMode::Linear);
    src->transform()->set_position({3.0f, 0.0f, 4.0f});
    src->Play();
    PlayerLoop::Step(1, kDt);
    const AudioVoiceState* v = silent().voice(src->voice());
    EXPECT_TRUE(v->spatial);
    EXPECT_EQ(v->position, Vector3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(v->minDistance, 5.0f);
    EXPECT_EQ(v->maxDistance, 50.0f);
    EXPECT_EQ(v->rolloff, AudioRolloffMode::Linear);
    // With no filter on the object both band gains are exactly 1, the neutral value.
    EXPECT_EQ(v->gainHF, 1.0f);
    EXPECT_EQ(v->gainLF, 1.0f);

    // Moving 1 m per frame at 50 frames a second with Doppler 0.5: 25 m/s relative.
    src->set_dopplerLevel(0.5f);
    src->transform()->set_position({3.0f, 0.0f, 5.0f});
    PlayerLoop::Step(1, kDt);
    // 1 m in 0.02 s is 50 m/s, and the Doppler level scales it to 50 * 0.5 = 25.
    EXPECT_NEAR(silent().voice(src->voice())->velocity.z, 25.0f, 1e-3f);

    auto* lp = src->gameObject()->AddComponent<AudioLowPassFilter>();
    lp->set_cutoffFrequency(3000.0f);
    auto* hp = src->gameObject()->AddComponent<AudioHighPassFilter>();
    hp->set_cutoffFrequency(10000.0f);
    hp->set_highpassResonanceQ(10.0f);
    PlayerLoop::Step(1, kDt);
    // A low-pass filter lowers the high-frequency gain and a high-pass filter the low-frequency
    // gain, so the two can be checked side by side on one voice.
    float oneFilter = silent().voice(src->voice())->gainHF;
    EXPECT_LT(oneFilter, 0.3f);
    EXPECT_LT(silent().voice(src->voice())->gainLF, 0.01f);
    src->gameObject()->AddComponent<AudioLowPassFilter>()->set_cutoffFrequency(
        3000.0f);  // a second one adds up
    PlayerLoop::Step(1, kDt);
    // Gains of filters of the same kind multiply, so two equal low-pass filters give the square of
    // one. A disabled filter drops out of the product, as the next step shows.
    EXPECT_NEAR(silent().voice(src->voice())->gainHF, oneFilter * oneFilter, 1e-5f);
    lp->set_enabled(false);
    PlayerLoop::Step(1, kDt);
    EXPECT_NEAR(silent().voice(src->voice())->gainHF, oneFilter, 1e-5f);
}

TEST_F(AudioTest, FilterShelfGainsFollowCutoffAndResonance) {
    GameObject* go = GameObject::Create("f");
    auto* lp = go->AddComponent<AudioLowPassFilter>();
    auto* hp = go->AddComponent<AudioHighPassFilter>();
    EXPECT_EQ(lp->cutoffFrequency(), 5000.0f);
    EXPECT_EQ(lp->lowpassResonanceQ(), 1.0f);
    // Starts above the first expected gain so that the opening comparison passes. The cutoffs must
    // stay in falling order, since each gain has to be lower than the one before.
    float last = 2.0f;
    for (float cutoff : {22000.0f, 10000.0f, 5000.0f, 3000.0f, 1000.0f}) {
        lp->set_cutoffFrequency(cutoff);
        EXPECT_LT(lp->shelfGain(), last) << cutoff;
        last = lp->shelfGain();
    }
    lp->set_cutoffFrequency(22000.0f);
    EXPECT_GT(lp->shelfGain(), 0.95f);
    hp->set_cutoffFrequency(10.0f);
    EXPECT_GT(hp->shelfGain(), 0.95f);
    // Out-of-range values are clamped: the cutoff stops at 22000 Hz and the resonance goes no
    // lower than 1.
    hp->set_cutoffFrequency(1e9f);
    EXPECT_EQ(hp->cutoffFrequency(), 22000.0f);
    hp->set_highpassResonanceQ(0.0f);
    EXPECT_EQ(hp->highpassResonanceQ(), 1.0f);
}

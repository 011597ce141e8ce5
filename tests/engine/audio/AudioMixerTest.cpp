/*
 * Checks mixer levels from three sides: set through exposed parameters in decibels, combined into
 * a linear gain along the group tree, and loaded from JSON. Most tests build or write their own
 * small mixer, while the last one loads the game's real content. A parameter name leads to a
 * group, and the group's gain then depends on its own level and those of its parents.
 */
#include "AudioTestUtil.h"
#include "engine/audio/AudioMixer.h"

using namespace engine;

namespace {

// Groups are given as name, parent and authored decibels, and the second list ties each exposed
// parameter to a group. Music starts at -3 dB so that a return to the authored level can be told
// from a return to 0.
std::shared_ptr<AudioMixer> GameMixer() {
    return AudioMixer::Create("Game",
                              {{"Master", "", 0.0f}, {"SFX", "Master", 0.0f}, {"Music", "Master", -3.0f}},
                              {{"Master", "Master"}, {"SFX", "SFX"}, {"Music", "Music"}});
}

}  // namespace

TEST_F(AudioTest, MixerParametersSetGetAndClearInDecibels) {
    auto mixer = GameMixer();
    ASSERT_NE(mixer, nullptr);
    float db = 1.0f;
    EXPECT_TRUE(mixer->GetFloat("Music", db));
    EXPECT_FLOAT_EQ(db, -3.0f);

    // Levels are held between -80 and 20 dB: -200 is stored as -80 and 35 as 20. The last row
    // leaves SFX at 0, which the NAN check below relies on.
    struct Case {
        float set;
        float stored;
    } cases[] = {{-6.0206f, -6.0206f}, {-80.0f, -80.0f}, {-200.0f, -80.0f}, {35.0f, 20.0f}, {0.0f, 0.0f}};
    for (auto c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(mixer->SetFloat("SFX", c.set));
        EXPECT_TRUE(mixer->GetFloat("SFX", db));
        EXPECT_FLOAT_EQ(db, c.stored);
    }
    EXPECT_FALSE(mixer->SetFloat("SFX", NAN));  // refused, value kept
    EXPECT_TRUE(mixer->GetFloat("SFX", db));
    EXPECT_FLOAT_EQ(db, 0.0f);

    EXPECT_TRUE(mixer->SetFloat("Music", -20.0f));
    EXPECT_TRUE(mixer->ClearFloat("Music"));
    EXPECT_TRUE(mixer->GetFloat("Music", db));
    EXPECT_FLOAT_EQ(db, -3.0f);  // back to the authored level

    EXPECT_FALSE(mixer->SetFloat("Radio", 0.0f));
    EXPECT_FALSE(mixer->GetFloat("Radio", db));
    EXPECT_FALSE(mixer->ClearFloat("Radio"));
}

TEST_F(AudioTest, GroupGainMultipliesDownTheTree) {
    auto mixer = GameMixer();
    auto sfx = mixer->FindGroup("SFX");
    ASSERT_NE(sfx, nullptr);
    EXPECT_EQ(sfx->audioMixer(), mixer);
    EXPECT_EQ(sfx->parent(), mixer->masterGroup());
    // -6.0206 dB is 10^(-6.0206 / 20) = 0.5, so lowering Master by the same amount gives 0.5 * 0.5
    // = 0.25.
    mixer->SetFloat("SFX", -6.0206f);
    EXPECT_NEAR(sfx->linearGain(), 0.5f, 1e-4f);
    mixer->SetFloat("Master", -6.0206f);
    EXPECT_NEAR(sfx->linearGain(), 0.25f, 1e-4f);
    // The plain formula would give 0.0001 here, hence the exact comparison with zero.
    mixer->SetFloat("Master", -80.0f);  // the floor is silence
    EXPECT_EQ(sfx->linearGain(), 0.0f);
    EXPECT_EQ(mixer->FindMatchingGroups("").size(), 3u);
    EXPECT_EQ(mixer->FindMatchingGroups("Mus").size(), 1u);
}

TEST_F(AudioTest, MixerFilesLoadWithGroupsByPathAndBadFilesFailOnce) {
    WriteFile("audio/Mix.json",
              R"({"groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master", "volume": -10}],
                                   "exposedParameters": [{"name": "SFX", "group": "SFX"}]})");
    // The two bad files fail for different reasons: one names a parent that no group has, the
    // other has a number where the group list belongs.
    WriteFile("audio/Bad.json", R"({"groups": [{"name": "SFX", "parent": "Nowhere"}]})");
    WriteFile("audio/Broken.json", R"({"groups": 7})");
    LogCapture logs;
    auto mixer = Resources::Load<AudioMixer>("audio/Mix");
    ASSERT_NE(mixer, nullptr);
    auto group = Resources::Load<AudioMixerGroup>("audio/Mix/SFX");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group, mixer->FindGroup("SFX"));
    EXPECT_EQ(group->path, "audio/Mix/SFX");
    EXPECT_FLOAT_EQ(group->volumeDecibels(), -10.0f);
    // An unknown group in a good mixer gives null without logging an error, as the count below
    // confirms.
    EXPECT_EQ(Resources::Load<AudioMixerGroup>("audio/Mix/Nope"), nullptr);
    EXPECT_EQ(logs.Count(LogLevel::Error), 0);

    EXPECT_EQ(Resources::Load<AudioMixer>("audio/Bad"), nullptr);
    EXPECT_EQ(logs.Count(LogLevel::Error), 1);
    EXPECT_EQ(Resources::Load<AudioMixer>("audio/Broken"), nullptr);
    EXPECT_EQ(logs.Count(LogLevel::Error), 2);
}

// Runs without the fixture, so it sets the content root and resets the loop itself, before and
// after.
TEST(AudioContent, TheGameMixerExposesTheFiveVolumes) {
    engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    engine::PlayerLoop::ResetAll();
    auto mixer = engine::Resources::Load<engine::AudioMixer>("audio/GameMixer");
    ASSERT_NE(mixer, nullptr);
    for (const char* p : {"Master", "Music", "Radio", "SFX", "Voice"}) {
        float db = 1.0f;
        EXPECT_TRUE(mixer->GetFloat(p, db)) << p;
        EXPECT_EQ(db, 0.0f) << p;
        EXPECT_NE(mixer->FindGroup(p), nullptr) << p;
    }
    engine::PlayerLoop::ResetAll();
}

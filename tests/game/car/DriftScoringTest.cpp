// Drift scoring: scripted drift timelines paid out the same at 30, 60 and 120 frames a second,
// the pay-out into the saved record, crashes, the delay bar and the total's text.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"
#include "tests/game/flow/FlowTest.h"

namespace {

// A stretch of the timeline: `seconds` of sliding (or not) at `speed` km/h; `crash` at its start.
struct Stretch {
    // Length in seconds, turned into a whole number of frames by Play.
    float seconds;
    bool sliding;
    float speed = 100.0f;
    // Reported once, before the first frame of the stretch, not on each of its frames.
    bool crash = false;
};

// Feeds a drift manager scripted stretches of sliding and rest and checks what it pays. NewManager
// makes a manager in the wanted mode and runs one frame, then Play reports the car's state before
// each frame and steps the loop by the matching frame time. Scores land both in the manager and in
// the player's stored record, so the tests compare the record with its values from before the
// drift.
class DriftScoringTest : public FlowTest {
protected:
    DriftManager* NewManager(DriftMode mode = DriftMode::Normal) {
        engine::GameObject* go = engine::GameObject::Create("GameplayUI");
        auto* m = go->AddComponent<DriftManager>();
        // The mode has to be in place before the first frame is stepped.
        m->driftMode = mode;
        engine::PlayerLoop::Step(1, 1.0f / 60.0f);
        return m;
    }
    // Plays the timeline as the car would report it, frame by frame at `fps`.
    static void Play(DriftManager* m, const std::vector<Stretch>& timeline, int fps) {
        const float dt = 1.0f / static_cast<float>(fps);
        for (const Stretch& s : timeline) {
            if (s.crash) m->OnCarCollisionEnter();
            // Rounding, not truncating, keeps the frame count right when the float product lands
            // just under a whole number: 2.3 s is 69, 138 and 276 frames at 30, 60 and 120 a
            // second.
            const int frames = static_cast<int>(std::lround(s.seconds * static_cast<float>(fps)));
            for (int i = 0; i < frames; ++i) {
                m->isDriftingTemp = s.sliding;
                m->speed = s.speed;
                // StartDrfit and StopDrift are called on every frame, not just when the state
                // changes, so the manager has to cope with repeated calls.
                if (s.sliding) m->StartDrfit();
                else m->StopDrift();
                engine::PlayerLoop::Step(1, dt);
            }
        }
    }
};

}  // namespace

TEST_F(DriftScoringTest, TimelinesPayTheSameAtEveryFrameRate) {
    struct Case {
        const char* what;
        std::vector<Stretch> timeline;
        int paid;  // CurrentScore after the timeline
        int gold, score;
    };
    // The paid figures fit 60 points per second of sliding at 100 km/h, scaled by speed, times the
    // closing multiplier. So 0.5 s gives 30 x 2 = 60, 2.3 s gives 138 x 4 = 552, and 2.5 s at 400
    // km/h gives 600 x 4 = 2400. A 0.8 s break joins two slides into 60 x 3 = 180, while 1.2 s
    // splits them into 60 + 60. The last 1.2 s of rest is there to let the drift end.
    const Case cases[] = {
        {"0.5 s at 100 km/h, over with the multiplier at 2", {{0.5f, true}, {1.2f, false}}, 60, 0, 0},
        {"2.3 s, over at 3.3 s with the multiplier at 4", {{2.3f, true}, {1.2f, false}}, 552, 1, 2},
        {"2.5 s at 400 km/h pays 2,400", {{2.5f, true, 400.0f}, {1.2f, false}}, 2400, 4, 12},
        {"a break of 0.8 s keeps one drift", {{0.5f, true}, {0.8f, false}, {0.5f, true}, {1.2f, false}}, 180, 0, 0},
        {"a break of 1.2 s makes two", {{0.5f, true}, {1.2f, false}, {0.5f, true}, {1.2f, false}}, 120, 0, 0},
        {"a crash then the end pays nothing", {{0.5f, true}, {1.2f, false, 100.0f, true}}, 0, 0, 0},
    };
    for (const Case& k : cases) {
        for (int fps : {30, 60, 120}) {
            // Set up again for each run, so no manager or score from the previous rate carries
            // over. The record is fetched only after this.
            SetUp();
            PlayerData& record = DataManager::Data();
            // The record need not start at zero, so only the gain is compared.
            const int gold0 = record.Currency.Gold, score0 = record.Score;
            DriftManager* m = NewManager();
            Play(m, k.timeline, fps);
            EXPECT_FALSE(m->isDrifting) << k.what << " @" << fps;
            EXPECT_EQ(m->CurrentScore, k.paid) << k.what << " @" << fps;
            EXPECT_EQ(record.Currency.Gold - gold0, k.gold) << k.what << " @" << fps;
            EXPECT_EQ(record.Score - score0, k.score) << k.what << " @" << fps;
            EXPECT_FLOAT_EQ(m->DriftFactor(), 1.0f) << "the panel closed: " << k.what;
        }
    }
}

TEST_F(DriftScoringTest, ThePaidScoreIsInTheStoredRecord) {
    DriftManager* m = NewManager();
    const int score0 = DataManager::Data().Score;
    // This timeline is the 2,400 point case from the table above, which is worth 12 in the
    // record's score.
    Play(m, {{2.5f, true, 400.0f}, {1.2f, false}}, 60);
    // Read back from storage: the save the gold made carries the score too.
    DataManager::LoadData();
    EXPECT_EQ(DataManager::Data().Score - score0, 12);
}

TEST_F(DriftScoringTest, PayOutsClampBeforeBecomingWholeNumbers) {
    struct Case {
        double value;
        int expected;
    };
    // Fractions are cut toward zero, values beyond the int range stop at its ends, and
    // not-a-number becomes 0. 2147483646.5 is still in range, so it is cut and not clamped. The
    // lowest int is written as a subtraction because 2147483648 does not fit in an int.
    for (const Case& k : {Case{2.9, 2}, Case{-2.9, -2}, Case{1e12, 2147483647}, Case{-1e12, -2147483647 - 1},
                          Case{std::nan(""), 0}, Case{2147483646.5, 2147483646}})
        EXPECT_EQ(DriftManager::ClampToInt(k.value), k.expected) << k.value;
}

TEST_F(DriftScoringTest, TheTotalIsShownWithThousandsSeparators) {
    struct Case {
        float total;
        const char* shown;
    };
    // A total below 1 is shown as empty text, not as "0".
    for (const Case& k : {Case{0, ""}, Case{0.9f, ""}, Case{999, "999"}, Case{1000, "1,000"},
                          Case{1234567, "1,234,567"}})
        EXPECT_EQ(DriftManager::FormatTotal(k.total), k.shown) << k.total;
}

TEST_F(DriftScoringTest, TheStoredTotalStartsAtZeroWhateverAnEarlierGameLeft) {
    engine::PlayerPrefs::SetInt("TotalScores", 777);
    DriftManager* m = NewManager();
    // The default of -1 tells a stored zero from a missing key.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalScores", -1), 0);
    // The drift pays at about 1.5 s. The extra 3 s of rest make sure that at least one periodic
    // write falls after the pay-out.
    Play(m, {{0.5f, true}, {1.2f, false}, {3.0f, false}}, 60);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalScores", -1), 60) << "rewritten every 3 s";
}

TEST_F(DriftScoringTest, TheDelayBarEmptiesBeforeADriftScores) {
    // At 25 km/h the bar needs 2 s; nothing is scored meanwhile.
    for (int fps : {30, 60, 120}) {
        SetUp();
        DriftManager* m = NewManager(DriftMode::Delay);
        // 1.9 s and then 0.2 s more on the same manager put the checks 0.1 s on either side of the
        // 2 s mark, which leaves room for the coarse frames at 30 a second.
        Play(m, {{1.9f, true, 25.0f}}, fps);
        EXPECT_FALSE(m->CanDrift()) << fps;
        EXPECT_FLOAT_EQ(m->driftScore, 0.0f) << fps;
        Play(m, {{0.2f, true, 25.0f}}, fps);
        EXPECT_TRUE(m->CanDrift()) << fps;
    }
}

/*
 * Drives tweens and sequences through the frame loop and compares the values they write with ones
 * worked out by hand. A test creates a tween from a getter, a setter, an end value and a duration,
 * sets its options by chained calls, then steps frames of a fixed length. Tweens register
 * themselves with the shared Tweens state and advance on each step, so a test needs no handle
 * unless it wants to pause, query or kill one. Default ease, automatic play and time scale are
 * shared too and must be reset between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {

// Some tests leave the default ease or automatic play changed, and others rely on the usual
// defaults, so everything is reset on both sides of each test. The reset also comes before the
// fixture goes away, which matters because its tweens capture this.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerLoop::ResetAll(); }
    void TearDown() override { PlayerLoop::ResetAll(); }

    // A float tween 0 -> 10 over `d` seconds.
    std::shared_ptr<Tweener<float>> FloatTween(float d, float end = 10.0f) {
        return Tweens::To<float>([this] { return value; }, [this](float v) { value = v; }, end, d);
    }
    // Frames of 0.1 s.
    static void Frames(int n) { PlayerLoop::Step(n, 0.1f); }

    // Read and written by the tweens from FloatTween. Tests assign it directly to set the start of
    // the next tween, so an earlier tween must be finished or killed first, or both would write to
    // it.
    float value = 0.0f;
};

}  // namespace

TEST(Ease, EachFamilyAtGivenTimes) {
    // Reference values from the standard easing equations (computed separately).
    struct Row {
        Ease ease;
        float v[3];  // at t = 0.25, 0.5, 0.8
    };
    // Each row can be recomputed from its equation: InQuad is t * t, so 0.25, 0.5 and 0.8 give
    // 0.0625, 0.25 and 0.64. The Back and Elastic families leave the range 0 to 1 on purpose, so
    // results must not be clamped.
    const Row rows[] = {
        {Ease::InSine, {0.076120f, 0.292893f, 0.690983f}},
        {Ease::OutSine, {0.382683f, 0.707107f, 0.951057f}},
        {Ease::InOutSine, {0.146447f, 0.500000f, 0.904508f}},
        {Ease::InQuad, {0.062500f, 0.250000f, 0.640000f}},
        {Ease::OutQuad, {0.437500f, 0.750000f, 0.960000f}},
        {Ease::InOutQuad, {0.125000f, 0.500000f, 0.920000f}},
        {Ease::InCubic, {0.015625f, 0.125000f, 0.512000f}},
        {Ease::OutCubic, {0.578125f, 0.875000f, 0.992000f}},
        {Ease::InOutCubic, {0.062500f, 0.500000f, 0.968000f}},
        {Ease::InQuart, {0.003906f, 0.062500f, 0.409600f}},
        {Ease::OutQuart, {0.683594f, 0.937500f, 0.998400f}},
        {Ease::InOutQuart, {0.031250f, 0.500000f, 0.987200f}},
        {Ease::InQuint, {0.000977f, 0.031250f, 0.327680f}},
        {Ease::OutQuint, {0.762695f, 0.968750f, 0.999680f}},
        {Ease::InOutQuint, {0.015625f, 0.500000f, 0.994880f}},
        {Ease::InExpo, {0.005524f, 0.031250f, 0.250000f}},
        {Ease::OutExpo, {0.823223f, 0.968750f, 0.996094f}},
        {Ease::InOutExpo, {0.015625f, 0.500000f, 0.992188f}},
        {Ease::InCirc, {0.031754f, 0.133975f, 0.400000f}},
        {Ease::OutCirc, {0.661438f, 0.866025f, 0.979796f}},
        {Ease::InOutCirc, {0.066987f, 0.500000f, 0.958258f}},
        {Ease::InBack, {-0.064137f, -0.087698f, 0.294198f}},
        {Ease::OutBack, {0.817410f, 1.087697f, 1.046451f}},
        {Ease::InOutBack, {-0.099682f, 0.500000f, 1.092556f}},
        {Ease::InElastic, {-0.005524f, -0.015625f, -0.125000f}},
        {Ease::OutElastic, {0.911612f, 1.015625f, 1.001953f}},
        {Ease::InOutElastic, {0.011969f, 0.500000f, 1.003906f}},
        {Ease::InBounce, {0.027344f, 0.234375f, 0.697500f}},
        {Ease::OutBounce, {0.472656f, 0.765625f, 0.940000f}},
        {Ease::InOutBounce, {0.117188f, 0.500000f, 0.886250f}},
    };
    const float ts[3] = {0.25f, 0.5f, 0.8f};
    for (const Row& r : rows) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(EaseFunctions::Evaluate(r.ease, ts[i]), r.v[i], 2e-5f)
                << static_cast<int>(r.ease) << " t=" << ts[i];
        // The ends have to be exact for each listed family. The plain InExpo formula 2^(10(t - 1))
        // gives about 0.00098 at t = 0, which would fail here, so the end points need their own
        // handling.
        EXPECT_NEAR(EaseFunctions::Evaluate(r.ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(EaseFunctions::Evaluate(r.ease, 1.0f), 1.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(EaseFunctions::Evaluate(Ease::Linear, 0.3f), 0.3f);
}

TEST_F(TweenTest, ValueAtGivenTimesThroughTheFrameLoop) {
    FloatTween(1.0f)->SetEase(Ease::Linear);
    Frames(3);
    EXPECT_NEAR(value, 3.0f, 1e-4f);
    auto q = Tweens::To<float>([this] { return value; }, [this](float v) { value = v; }, 0.0f, 0.5f);
    q->SetEase(Ease::InQuad)->Pause();  // waits
    // Together with the first three frames this makes 1.0 s, so the first tween ends at 10 while
    // the paused one leaves the value alone.
    Frames(7);
    EXPECT_NEAR(value, 10.0f, 1e-4f);
    // The start value is read when the tween begins to play, not when it is created: the value was
    // 3 at creation, but the tween runs down from 10.
    q->Play();
    Frames(2);  // 0.2 of 0.5 s InQuad from 10 to 0: 10 - 10 * 0.16
    EXPECT_NEAR(value, 8.4f, 1e-3f);
    // The default ease (OutQuad unless changed) applies when none is named.
    Tweens::KillAll();
    value = 0;
    FloatTween(1.0f);
    Frames(5);
    // OutQuad at half time is 0.75, so 7.5 of 10. A linear tween would stand at 5, as the next
    // block shows after changing the default.
    EXPECT_NEAR(value, 7.5f, 1e-3f);
    Tweens::KillAll();
    Tweens::set_defaultEase(Ease::Linear);
    value = 0;
    FloatTween(1.0f);
    Frames(5);
    EXPECT_NEAR(value, 5.0f, 1e-3f);
}

TEST_F(TweenTest, DelayCallbacksRelativeFromSnappingSpeed) {
    std::vector<std::string> events;
    FloatTween(0.5f)
        ->SetEase(Ease::Linear)
        ->SetDelay(0.25f)
        ->OnStart([&] { events.push_back("start"); })
        ->OnComplete([&] { events.push_back("complete"); })
        ->OnKill([&] { events.push_back("kill"); });
    Frames(2);
    // 0.2 s is still inside the delay of 0.25 s, so neither the value nor OnStart may have been
    // touched.
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(events.empty());
    Frames(3);  // 0.25 s past the delay
    // 0.5 s have passed, 0.25 s of them as delay, which leaves half of the 0.5 s duration and half
    // of the way.
    EXPECT_NEAR(value, 5.0f, 1e-3f);
    EXPECT_EQ(events, std::vector<std::string>{"start"});
    Frames(3);
    EXPECT_EQ(value, 10.0f);
    // Completion is reported before the kill, and a finished tween leaves the active list without
    // being asked to.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "complete", "kill"}));
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);

    value = 5;
    // A relative end is added to the start value: 5 + 3 = 8.
    FloatTween(1.0f, 3.0f)->SetRelative()->SetEase(Ease::Linear);
    Frames(10);
    EXPECT_NEAR(value, 8.0f, 1e-4f);

    value = 5;
    // From swaps the ends: the given 1 becomes the start and the current 5 the goal, so halfway
    // gives 3.
    FloatTween(1.0f, 1.0f)->From()->SetEase(Ease::Linear);
    EXPECT_EQ(value, 1.0f);  // jumps to the start at once
    Frames(5);
    EXPECT_NEAR(value, 3.0f, 1e-4f);
    // Lets the tween run out, so it no longer writes to value when the next part sets it.
    Frames(5);

    value = 0;
    FloatTween(1.0f, 10.0f)->SetSnapping()->SetEase(Ease::Linear);
    Frames(2);
    EXPECT_EQ(value, 2.0f);
    Frames(1);
    EXPECT_EQ(value, std::round(value));
    Frames(10);

    value = 0;
    auto s = FloatTween(4.0f, 10.0f);  // 4 units per second: 2.5 s
    // When speed based, the 4 given as duration is read as units per second. The distance of 10
    // then takes 10 / 4 = 2.5 s, and one second covers 4 units.
    s->SetSpeedBased()->SetEase(Ease::Linear);
    Frames(10);
    EXPECT_NEAR(value, 4.0f, 1e-3f);
    EXPECT_NEAR(s->Duration(), 2.5f, 1e-4f);
}

TEST_F(TweenTest, LoopsRestartYoyoIncrementalAndForEver) {
    int steps = 0;
    FloatTween(1.0f)->SetEase(Ease::Linear)->SetLoops(3, LoopType::Restart)->OnStepComplete([&] { ++steps; });
    Frames(15);
    EXPECT_NEAR(value, 5.0f, 1e-3f);  // second loop, halfway
    EXPECT_EQ(steps, 1);
    Frames(20);
    EXPECT_EQ(value, 10.0f);
    // The last loop counts as a step as well, so three loops give three calls.
    EXPECT_EQ(steps, 3);

    value = 0;
    FloatTween(1.0f)->SetEase(Ease::Linear)->SetLoops(2, LoopType::Yoyo);
    Frames(13);
    // At 1.3 s the second loop is 0.3 s into its way back: 10 - 3 = 7. An even number of yoyo
    // loops ends at the start value.
    EXPECT_NEAR(value, 7.0f, 1e-3f);  // on the way back
    Frames(10);
    EXPECT_EQ(value, 0.0f);

    value = 0;
    FloatTween(1.0f, 2.0f)->SetEase(Ease::Linear)->SetLoops(3, LoopType::Incremental);
    Frames(25);
    // Each incremental loop starts where the one before ended: two full loops give 4, and half of
    // the third adds 1. The end is 3 * 2 = 6.
    EXPECT_NEAR(value, 5.0f, 1e-3f);
    Frames(10);
    EXPECT_NEAR(value, 6.0f, 1e-3f);

    value = 0;
    auto forever = FloatTween(0.5f);
    forever->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
    Frames(100);
    EXPECT_TRUE(forever->IsActive());
    EXPECT_TRUE(std::isinf(forever->Duration()));
    // 100 frames of 0.1 s are 10 s, or 20 loops of 0.5 s. With endless loops the duration is
    // infinite, and only a kill ends the tween.
    EXPECT_EQ(forever->CompletedLoops(), 20);
    forever->Kill();
    EXPECT_FALSE(forever->IsActive());
}

TEST_F(TweenTest, SequenceWithInsertedTweenJoinIntervalAndCallback) {
    float a = 0, b = 0;
    std::vector<std::string> log;
    auto ta = Tweens::To<float>([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f);
    ta->SetEase(Ease::Linear);
    auto tb = Tweens::To<float>([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f);
    tb->SetEase(Ease::Linear);
    auto seq = Tweens::NewSequence();
    // The inserted tween overlaps the first: one runs from 0 to 1 s, the other from 0.5 to 1.5 s.
    // The sequence lasts until the later end, 1.5 s, not the sum of 2 s.
    seq->Append(ta)->Insert(0.5f, tb)->InsertCallback(
        0.75f, [&] { log.push_back("cb@" + std::to_string(Time::frameCount())); });
    seq->OnComplete([&] { log.push_back("done"); });
    EXPECT_NEAR(seq->Duration(), 1.5f, 1e-5f);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 1);  // the tweens belong to the sequence
    ta->Kill();                                 // and cannot be killed alone
    EXPECT_TRUE(ta->IsActive());
    // At 0.6 s the first tween stands at 0.6 and the inserted one has run for 0.1 s. The callback
    // at 0.75 s is still ahead.
    Frames(6);  // 0.6 s
    EXPECT_NEAR(a, 0.6f, 1e-4f);
    EXPECT_NEAR(b, 0.1f, 1e-4f);
    EXPECT_TRUE(log.empty());
    Frames(2);  // 0.8 s: the callback ran once
    ASSERT_EQ(log.size(), 1u);
    Frames(7);  // 1.5 s
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "done");
    EXPECT_FALSE(seq->IsActive());

    // Join, intervals, nesting; the start value of a tween is read when the sequence reaches it.
    float c = 0;
    auto inner = Tweens::NewSequence();
    inner->Append(
        Tweens::To<float>([&] { return c; }, [&](float v) { c = v; }, 2.0f, 0.2f)->SetEase(Ease::Linear));
    auto outer = Tweens::NewSequence();
    // The interval fills 0 to 0.3 s and the inner sequence 0.3 to 0.5 s. Join places the empty
    // call beside the inner sequence, so it adds no length, and the last callback falls at 0.5 s.
    outer->AppendInterval(0.3f)->Append(inner)->Join(Tweens::DelayedCall(0.0f, [] {}))->AppendCallback([&] {
        c += 100;
    });
    EXPECT_NEAR(outer->Duration(), 0.5f, 1e-5f);
    c = 1;  // set before the tween starts: it tweens from 1
    Frames(4);
    // 0.4 s is halfway through the inner tween, which goes from 1 to 2.
    EXPECT_NEAR(c, 1.5f, 1e-3f);
    Frames(2);
    // The tween must write its end value 2 before the callback adds 100. In the other order the
    // 100 would be overwritten.
    EXPECT_NEAR(c, 102.0f, 1e-3f);
}

TEST_F(TweenTest, SequenceLoopsAndKillWithoutCompletion) {
    float a = 0;
    int done = 0, cbs = 0;
    auto seq = Tweens::NewSequence();
    seq->Append(
           Tweens::To<float>([&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.5f)->SetEase(Ease::Linear))
        ->InsertCallback(0.25f, [&] { ++cbs; });
    seq->SetLoops(3)->OnComplete([&] { ++done; });
    Frames(7);  // second loop, 0.2 in
    // 0.7 s is 0.2 s into the second loop of 0.5 s, so the tween is at 0.4. The callback at 0.25 s
    // has run in the first loop only.
    EXPECT_NEAR(a, 0.4f, 1e-4f);
    EXPECT_EQ(cbs, 1);
    Frames(10);
    EXPECT_EQ(cbs, 3);
    // Callbacks placed inside run once per loop, three times here, while OnComplete belongs to the
    // sequence and runs once after the last loop.
    EXPECT_EQ(done, 1);

    // Killed by other code: no completion callback.
    done = 0;
    auto s2 = Tweens::NewSequence();
    s2->Append(Tweens::To<float>([&] { return a; }, [&](float v) { a = v; }, 0.0f, 1.0f));
    s2->OnComplete([&] { ++done; });
    Frames(2);
    s2->Kill();
    Frames(20);
    EXPECT_EQ(done, 0);
    // Killed with completion: jumps to the end and reports.
    auto s3 = Tweens::NewSequence();
    s3->Append(Tweens::To<float>([&] { return a; }, [&](float v) { a = v; }, 7.0f, 1.0f));
    s3->OnComplete([&] { ++done; });
    Frames(1);
    s3->Kill(true);
    EXPECT_EQ(a, 7.0f);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, TargetsIdsTimeScaleAndAutoPlay) {
    GameObject* go = GameObject::Create("mover");
    Transform* t = go->transform();
    bool completed = false, killed = false;
    TransformTweens::Move(t, Vector3(10, 0, 0), 1.0f)
        ->SetEase(Ease::Linear)
        ->OnComplete([&] { completed = true; })
        ->OnKill([&] { killed = true; });
    Frames(3);
    EXPECT_NEAR(t->position().x, 3.0f, 1e-4f);
    EXPECT_TRUE(Tweens::IsTweening(t));
    // The tween goes away with its target without reporting anything. A tween that finishes by
    // itself does call OnKill, as the delay test shows, so cleanup that must happen on destruction
    // cannot rely on that callback.
    Object::Destroy(go);
    Frames(20);  // no crash, no callbacks: the tween died with its target
    EXPECT_FALSE(completed);
    EXPECT_FALSE(killed);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);

    // Kill all on a target, with and without completing.
    GameObject* g2 = GameObject::Create("g2");
    int completes = 0;
    TransformTweens::Scale(g2->transform(), 2.0f, 1.0f)->OnComplete([&] { ++completes; });
    TransformTweens::LocalMove(g2->transform(), Vector3(0, 5, 0), 1.0f)->OnComplete([&] { ++completes; });
    Frames(1);
    // Returns how many tweens were killed on the target. Passing true moves both to their end
    // values and runs their completion callbacks at once, as the next checks show.
    EXPECT_EQ(Tweens::Kill(g2->transform(), true), 2);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(g2->transform()->localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(g2->transform()->localPosition(), Vector3(0, 5, 0));

    // Ids, time scales and unscaled time.
    value = 0;
    FloatTween(1.0f)->SetId("pulse")->SetEase(Ease::Linear)->SetTimeScale(2.0f);
    Frames(2);
    // 0.2 s at double speed count as 0.4 s, so the linear tween is at 4.
    EXPECT_NEAR(value, 4.0f, 1e-4f);
    EXPECT_TRUE(Tweens::IsTweening("pulse"));
    EXPECT_EQ(Tweens::Kill("pulse"), 1);
    // Stops scaled time for the whole engine. Only the tween with SetUpdate(true) keeps running,
    // on unscaled time, and reaches 0.5 after five frames.
    Time::set_timeScale(0.0f);
    float scaled = 0, unscaled = 0;
    Tweens::To<float>([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f)
        ->SetEase(Ease::Linear);
    Tweens::To<float>([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 1.0f)
        ->SetEase(Ease::Linear)
        ->SetUpdate(true);
    Frames(5);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
    Time::set_timeScale(1.0f);
    Tweens::KillAll();

    // Automatic play off: new tweens wait for Play().
    Tweens::set_defaultAutoPlay(false);
    value = 0;
    auto waiting = FloatTween(1.0f);
    Frames(3);
    EXPECT_EQ(value, 0.0f);
    waiting->Play();
    Frames(3);
    EXPECT_GT(value, 0.0f);
}

TEST_F(TweenTest, ShakeAndPunchReturnToStartWithinStrength) {
    GameObject* go = GameObject::Create("shaker");
    Transform* t = go->transform();
    t->set_localPosition(Vector3(1, 2, 3));
    // Shakes draw from a shared random source, so a fixed seed makes the run repeatable.
    Tweens::SetRandomSeed(7);
    // The strength limits each axis by itself. The zero for z means that this axis may not move at
    // all, which is checked exactly below.
    TransformTweens::ShakePosition(t, 1.0f, Vector3(2, 1, 0), 10, 90, false, true);
    float maxX = 0, maxY = 0, maxZ = 0;
    bool moved = false;
    for (int i = 0; i < 60; ++i) {
        PlayerLoop::Step(1, 1.0f / 60.0f);
        Vector3 d = t->localPosition() - Vector3(1, 2, 3);
        maxX = std::max(maxX, std::fabs(d.x));
        maxY = std::max(maxY, std::fabs(d.y));
        maxZ = std::max(maxZ, std::fabs(d.z));
        // Without this, a shake that never moved anything would pass all the limits.
        moved = moved || d.magnitude() > 0.1f;
    }
    // Sixty steps of 1/60 s may add up to slightly less than 1 s in floating point, so two more
    // frames make sure that the shake has ended before the exact comparison.
    PlayerLoop::Step(2, 1.0f / 60.0f);
    EXPECT_TRUE(moved);
    EXPECT_LE(maxX, 2.0f + 1e-3f);
    EXPECT_LE(maxY, 1.0f + 1e-3f);
    EXPECT_EQ(maxZ, 0.0f);
    EXPECT_EQ(t->localPosition(), Vector3(1, 2, 3));

    // Same seed, same shake.
    Tweens::SetRandomSeed(7);
    auto k1 = Tweens::ShakeOffsets(1.0f, Vector3(1, 1, 1), 10, 90, true);
    Tweens::SetRandomSeed(7);
    auto k2 = Tweens::ShakeOffsets(1.0f, Vector3(1, 1, 1), 10, 90, true);
    // One second at 10 shakes per second gives 10 offsets. The seed is set again before the second
    // call because the first one used up random numbers.
    ASSERT_EQ(k1.size(), 10u);
    for (size_t i = 0; i < k1.size(); ++i) EXPECT_EQ(k1[i], k2[i]);
    EXPECT_LT(k1[8].magnitude(), k1[0].magnitude());  // fades out

    // Punch: out along the punch first, back to the start at the end; snapping gives whole numbers.
    t->set_localPosition(Vector3::zero());
    TransformTweens::PunchPosition(t, Vector3(0, 10, 0), 0.5f, 10, 1.0f, true);
    PlayerLoop::Step(3, 1.0f / 60.0f);
    EXPECT_GT(t->localPosition().y, 0.0f);
    EXPECT_EQ(t->localPosition().y, std::round(t->localPosition().y));
    // 43 frames are about 0.72 s, well past the 0.5 s of the punch, so the position must be back
    // at exactly zero.
    PlayerLoop::Step(40, 1.0f / 60.0f);
    EXPECT_EQ(t->localPosition(), Vector3::zero());
}

/*
 * Turns the car's drift reports into a running score and pays it out when the drift ends.
 * StartDrfit and StopDrift move only isDrifting, the latter through a delayed coroutine; Update
 * reads that flag, grows the score through ScoreFrame while it is set and settles through PayOut
 * once it is clear. ScoreFrame clears saved and PayOut sets it, which keeps one drift from being
 * paid on every idle frame. In the delay modes a bar must drain before scoring begins.
 */
#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/net/RoomRuntime.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Game-Files/Scripts/DataManager.h"

namespace {
constexpr const char* kTotalKey = "TotalScores";
constexpr const char* kFactorRoutine = "DriftFactorRoutine";
constexpr const char* kStopRoutine = "stopDriftNow";

std::string ShortNumber(float v) {
    // The multiplier is a whole number in practice; anything else keeps its digits.
    if (std::floor(v) == v && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
    // std::to_string writes six decimals, so 2.5 arrives as "2.500000" and leaves as "2.5". The
    // decimal point stops the loop, so a whole number keeps its own zeros.
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

int SaturatingAdd(int a, int b) {
    // Two ints cannot overflow in 64 bits, so the clamp sees the true sum: 2147483647 + 1 stays at
    // 2147483647 instead of wrapping.
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

engine::Text* DriftManager::ScoreText() const {
    return dynamic_cast<engine::Text*>(driftScoreText.get());
}
engine::Text* DriftManager::TotalText() const {
    return dynamic_cast<engine::Text*>(totalDriftScoreText.get());
}
engine::Text* DriftManager::FactorText() const {
    return dynamic_cast<engine::Text*>(driftFactorText.get());
}
engine::Image* DriftManager::DelayBar() const {
    return dynamic_cast<engine::Image*>(delaySliderImage.get());
}

int DriftManager::ClampToInt(double value) {
    // NaN would pass through std::clamp unchanged, and converting it to int is undefined.
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, lo, hi));
}

std::string DriftManager::FormatTotal(float total) {
    long long n = static_cast<long long>(std::clamp(static_cast<double>(total), -9.0e15, 9.0e15));
    if (n == 0) return "";
    const bool negative = n < 0;
    std::string digits = std::to_string(negative ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one before
        // index 1 (six left) and index 4 (three left), giving "1,234,567".
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

void DriftManager::StartDrfit() {
    StopCoroutine(kStopRoutine);
    // The stopped coroutine can no longer clear this flag itself; left set, it would make every
    // later StopDrift return early and the drift would never end.
    stopPending_ = false;
    isDrifting = true;
}

void DriftManager::StopDrift() {
    // One wait from the first frame without drift: a later one would expire later still.
    if (stopPending_) return;
    stopPending_ = true;
    StartCoroutine(kStopRoutine, StopDriftNow());
}

engine::Coroutine DriftManager::StopDriftNow() {
    co_await engine::WaitForSeconds{driftTime};
    stopPending_ = false;
    if (!isDriftingTemp) isDrifting = false;
}

void DriftManager::OnCarCollisionEnter() {
    driftScore = 0.0f;
    // At 0 the multiplier makes the payout 0 unless the factor routine raises it again before the
    // drift ends. The routine itself keeps running.
    driftFactor = 0.0f;
    if (engine::Text* t = ScoreText()) t->color = engine::Color(1, 0, 0, 1);
}

void DriftManager::Start() {
    engine::PlayerPrefs::SetInt(kTotalKey, 0);
    // Reads back the 0 just stored, so the total starts afresh with each scene.
    totalDriftScore = static_cast<float>(engine::PlayerPrefs::GetInt(kTotalKey));
    if (engine::Text* t = TotalText()) t->text = "0";
    StartCoroutine(SaveTotalRoutine());
    const bool delay = driftMode == DriftMode::Delay || driftMode == DriftMode::DelayPower;
    if (engine::Image* bar = DelayBar()) bar->gameObject()->SetActive(delay);
}

engine::Coroutine DriftManager::SaveTotalRoutine() {
    for (;;) {
        co_await engine::WaitForSeconds{3.0f};
        // Written on a timer, not at each payout, so the stored total can lag behind the shown
        // one.
        engine::PlayerPrefs::SetInt(kTotalKey, ClampToInt(totalDriftScore));
    }
}

engine::Coroutine DriftManager::DriftFactorRoutine() {
    ShowFactor();
    for (;;) {
        co_await engine::WaitForSeconds{driftFactorDelay};
        // With a one-second delay and a start at 1, the display runs 1x, 2x after one second, 3x
        // after two.
        driftFactor += 1.0f;
        ShowFactor();
    }
}

void DriftManager::ShowFactor() {
    if (engine::Text* t = FactorText()) t->text = ShortNumber(driftFactor) + "x";
}

void DriftManager::SetScoreColourWhite() {
    if (engine::Text* t = ScoreText()) t->color = engine::Color::white();
}

void DriftManager::ShowPanel(bool shown) {
    engine::GameObject* panel = driftScoreMenu.get();
    // The panel's own active state tells whether the factor routine runs; factorRunning_ stands in
    // when there is no panel. Acting only on a change keeps the per-frame calls from restarting
    // the routine.
    const bool isShown = panel ? panel->activeSelf() : factorRunning_;
    if (shown == isShown) return;
    if (panel) panel->SetActive(shown);
    factorRunning_ = shown;
    if (shown) {
        StartCoroutine(kFactorRoutine, DriftFactorRoutine());
    } else {
        StopCoroutine(kFactorRoutine);
        driftFactor = 1.0f;
    }
}

void DriftManager::ScoreFrame() {
    // isDrifting outlasts the last drifting frame by driftTime, and those trailing frames add no
    // score. At 120 km/h a real drift earns 1.2 per 1/60 s, or 72 a second.
    if (isDriftingTemp) {
        // Growth by frame time, reckoned in 60 frames a second: every frame rate pays the same.
        driftScore += speed / 100.0f * engine::Time::deltaTime() * kScoreFrameRate;
        SetScoreColourWhite();
    }
    ShowPanel(true);
    saved = false;
}

void DriftManager::Update() {
    engine::Text* scoreText = ScoreText();
    const bool delay = driftMode == DriftMode::Delay || driftMode == DriftMode::DelayPower;
    if (!delay) {
        if (isDrifting) {
            if (driftMode == DriftMode::Power) SetScoreColourWhite();
            ScoreFrame();
            if (scoreText) scoreText->text = std::to_string(ClampToInt(driftScore));
        } else {
            // PayOut has to come before ShowPanel(false), which puts the multiplier back to 1.
            if (!saved) PayOut();
            ShowPanel(false);
        }
        return;
    }
    engine::Image* bar = DelayBar();
    if (isDrifting) {
        if (bar) bar->gameObject()->SetActive(true);
        if (canDrift) {
            ScoreFrame();
            if (scoreText) {
                if (driftMode == DriftMode::Delay) {
                    // Delay drops the score's fraction before multiplying, DelayPower after it:
                    // 10.7 at 3x shows 30 here and 32 there.
                    scoreText->text = ShortNumber(driftFactor * static_cast<float>(ClampToInt(driftScore)));
                } else {
                    scoreText->text = std::to_string(ClampToInt(driftScore * driftFactor));
                    SetScoreColourWhite();
                }
            }
        } else {
            // At 100 km/h and a driftDelaySpeed of 10 the bar loses 2 per second, so a full one is
            // empty after half a second; at standstill it does not move. Until then ScoreFrame is
            // not called, so neither score nor multiplier grows.
            delayFill_ += engine::Time::deltaTime() * -0.1f * driftDelaySpeed * (speed / 100.0f) * 2.0f;
            delayFill_ = engine::Mathf::Clamp01(delayFill_);
            if (bar) bar->fillAmount = delayFill_;
            if (delayFill_ <= 0.0f) canDrift = true;
        }
    } else {
        // Each new drift must drain a full bar again.
        canDrift = false;
        delayFill_ = 1.0f;
        if (bar) {
            bar->fillAmount = 1.0f;
            bar->gameObject()->SetActive(false);
        }
        if (!saved) {
            PayOut();
            if (driftMode == DriftMode::DelayPower) SetScoreColourWhite();
        }
        ShowPanel(false);
    }
}

void DriftManager::PayOut() {
    const float a = driftScore * driftFactor;
    // The total keeps fractions while CurrentScore adds whole numbers: two payouts of 1.5 make 3
    // here but 2 there.
    totalDriftScore += a;
    CurrentScore = SaturatingAdd(CurrentScore, ClampToInt(a));
    // The score goes into the record before the gold change saves it, so the save carries both.
    PlayerData& record = DataManager::Data();
    // A score of 1100 at 3x is 3300, which adds 16 to the record's score and 6 gold; fractions are
    // dropped.
    record.Score = SaturatingAdd(record.Score, ClampToInt(a * scoreFactor));
    DataManager::UpdateGold(ClampToInt(a * goldFactor));
    saved = true;
    driftScore = 0.0f;
    if (engine::Text* t = TotalText()) t->text = FormatTotal(totalDriftScore);
    engine::net::RoomClient& room = engine::net::RoomRuntime::Main()->client();
    // The room receives the running sum, not the amount of this drift.
    if (room.in_room()) room.SetScore(CurrentScore);
}

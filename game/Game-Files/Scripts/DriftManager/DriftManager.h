#pragma once
// Drift scoring of the gameplay scene. The player's own car tells it every frame whether it
// drifts (StartDrfit / StopDrift) and writes isDriftingTemp and speed; a drift is over once the
// car has reported no drift for driftTime seconds in a row. While a drift lasts its score grows
// with the speed and a multiplier that rises every driftFactorDelay seconds; when it is over the
// product is paid out into gold, the record's score, the scene's total and the room score.
//
// The vehicle family includes this header, so it names the interface types only.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {
class Text;
class Image;
}  // namespace engine

// The texts and the delay bar are held as plain components (an engine::Text, an engine::Image)
// so that this header needs none of the interface's own headers.

enum class DriftMode : std::int32_t { Normal = 0, Power = 1, Delay = 2, DelayPower = 3 };

class DriftManager : public engine::Component {
    ENGINE_COMPONENT(DriftManager)
public:
    DriftMode driftMode = DriftMode::Normal;
    // Score of the running drift.
    float driftScore = 0.0f;
    // Sum of the paid-out drifts since the scene started.
    float totalDriftScore = 0.0f;
    // Whole-number sum of the paid-out drifts: the player's score in the room.
    int CurrentScore = 0;
    engine::Ref<engine::Component> driftScoreText;
    engine::Ref<engine::Component> totalDriftScoreText;
    // The running-drift panel (score and multiplier).
    engine::Ref<engine::GameObject> driftScoreMenu;
    // A drift is in progress (stays set until the car has not drifted for driftTime).
    bool isDrifting = false;
    // The last drift has been paid out.
    bool saved = false;
    // The car's speed, km/h; written by the car every frame.
    float speed = 0.0f;
    engine::Ref<engine::Component> delaySliderImage;
    float driftDelaySpeed = 10.0f;
    // The car drifts in this very frame; written by the car every frame.
    bool isDriftingTemp = false;
    // Seconds without drifting after which a drift is over.
    float driftTime = 1.0f;
    // Seconds between two rises of the multiplier.
    float driftFactorDelay = 1.0f;
    engine::Ref<engine::Component> driftFactorText;
    ENGINE_FIELDS(driftMode, driftScoreText, totalDriftScoreText, driftScoreMenu, delaySliderImage, driftDelaySpeed,
                  driftTime, driftFactorDelay, driftFactorText)

    static constexpr float goldFactor = 0.002f;
    static constexpr float scoreFactor = 0.005f;
    // Frames a second the score growth is reckoned in: a frame of 1/60 s adds speed / 100.
    static constexpr float kScoreFrameRate = 60.0f;

    // A drifting frame: cancels any pending end of drift.
    void StartDrfit();
    // A frame without drift: makes sure the end-of-drift wait runs.
    void StopDrift();
    // A crash of the local player's car: the running drift and its multiplier drop to 0.
    void OnCarCollisionEnter();

    float DriftFactor() const { return driftFactor; }
    bool CanDrift() const { return canDrift; }

    void Start() override;
    void Update() override;

    // A float as a whole number, clamped into the int range first (NaN gives 0).
    static int ClampToInt(double value);
    // The total as shown: thousands separated by ",", 0 shows nothing.
    static std::string FormatTotal(float total);

private:
    engine::Coroutine StopDriftNow();
    engine::Coroutine DriftFactorRoutine();
    engine::Coroutine SaveTotalRoutine();
    void ScoreFrame();
    void PayOut();
    void ShowPanel(bool shown);
    void ShowFactor();
    void SetScoreColourWhite();
    engine::Text* ScoreText() const;
    engine::Text* TotalText() const;
    engine::Text* FactorText() const;
    engine::Image* DelayBar() const;

    bool canDrift = false;
    float driftFactor = 1.0f;
    bool stopPending_ = false;
    bool factorRunning_ = false;
    float delayFill_ = 1.0f;
};

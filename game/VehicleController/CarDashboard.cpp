/*
 * Feeds the gauges by polling and the on-screen controls by events. LateUpdate runs GetValues,
 * which looks the vehicle controller up again through CarScript on each refresh, so a car that has
 * gone simply stops the updates. A settings event re-runs UpdateCarControls, and a reward event
 * enlarges the car's nitrous tank and its gauge. Both event handlers capture a plain this, so the
 * tokens taken in Awake and Start have to be handed back in OnDestroy.
 */
#include "game/VehicleController/CarDashboard.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"
#include "game/Common/PlayerSettings/GameSettings.h"
#include "game/Common/PlayerSettings/UI/ControlsSettingsController.h"
#include "game/Game-Files/Scripts/UI/Popups/InGameRewardedPopup.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

namespace XQ::VehicleController {

using Common::Settings::CarInputType;
using Common::Settings::ControlsSettingsController;
using Common::Settings::CarTransmissionType;
using Common::Settings::GameSettings;
using Common::Settings::SpeedUnits;

namespace {

void SetZ(engine::GameObject* needle, float z) {
    engine::Transform* t = needle->transform();
    const engine::Vector3 e = t->eulerAngles();
    t->set_eulerAngles(engine::Vector3(e.x, e.y, z));
}

void Show(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

// Replaces just the first "{0}", whose length is the 3 below; a format without the placeholder
// comes back unchanged and shows no value.
std::string Fill(const std::string& format, const std::string& value) {
    std::string out = format;
    if (auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
    return out;
}

}  // namespace

void CarDashboard::Awake() {
    Instancer::Awake();
    if (engine::Button* button = CarChangeCameraBttn.get()) {
        // Nothing in this class removes the click handler, so it holds a Ref instead of this: a
        // click that arrives after the dashboard is gone finds none and does nothing.
        engine::Ref<CarDashboard> self(this);
        button->onClick.Add([self] {
            CarDashboard* d = self.get();
            if (d && d->CarCamera) d->CarCamera->ChangeCamera();
        });
    }
    controlsToken_ = ControlsSettingsController::OnControlsChange.Add([this] { UpdateCarControls(); });
    // Applied once by hand, so the first layout does not have to wait for a settings change.
    UpdateCarControls();
}

void CarDashboard::Start() {
    rewardToken_ = InGameRewardedPopup::OnUserWatchedRewardedN2o.Add([this] { OnUserWatchedRewardedN2O(); });
}

void CarDashboard::OnDestroy() {
    Instancer::OnDestroy();
    ControlsSettingsController::OnControlsChange.Remove(controlsToken_);
    InGameRewardedPopup::OnUserWatchedRewardedN2o.Remove(rewardToken_);
}

void CarDashboard::LateUpdate() {
    if (engine::Time::frameCount() % kRefreshEveryFrames == 0 && PlayerCar) GetValues();
}

TorvaCarControllerV* CarDashboard::CarScript() const {
    CarController* car = PlayerCar.get();  // none once the car is gone
    return car ? car->GetComponent<TorvaCarControllerV>() : nullptr;
}

void CarDashboard::SetPlayerCar(CarController* car) {
    // Must come before the camera call, because CarScript reads PlayerCar; a null car therefore
    // passes a null target to the camera.
    PlayerCar = car;
    if (TorvaCarCamera* camera = CarCamera.get()) camera->SetTarget(CarScript());
}

void CarDashboard::UpdateCarControls() {
    // Handled ahead of the switch, so the gear group follows the transmission setting even when
    // the input setting is out of range.
    if (engine::GameObject* group = ManualGearUIGroup.get())
        group->SetActive(GameSettings::CarTransmission() == CarTransmissionType::Manual);
    bool wheel = false, buttons = false, brake = false, gyroBrake = false;
    switch (GameSettings::CarInput()) {
        case CarInputType::Buttons: buttons = brake = true; break;
        case CarInputType::Steering: wheel = brake = true; break;
        case CarInputType::Gyro: gyroBrake = true; break;
        default:
            // Returning here skips the Show calls, so an unknown value leaves the steering and
            // brake controls as they were instead of hiding them all.
            engine::Log::Error("[CarDashboard] : car input " +
                               std::to_string(static_cast<int>(GameSettings::CarInput())) + " is out of range");
            return;
    }
    Show(SteeringWheel ? SteeringWheel->gameObject() : nullptr, wheel);
    Show(SteeringButtons.get(), buttons);
    Show(BrakeBttn.get(), brake);
    Show(GyroBrakeBttn.get(), gyroBrake);
}

// The divider depends on the band the angle falls in, with each upper limit exclusive: 29 degrees
// gives 29 / 195.74 = 0.15, while 30 already uses the next band and gives 30 / 240 = 0.125. From
// 111 degrees on the divider is 293.25, so the fill is full at that angle and clamped to 1 beyond
// it.
float CarDashboard::RpmFillAmount(float needleAngle) {
    float divider = 293.25f;
    if (needleAngle < 30.0f)
        divider = 195.74f;
    else if (needleAngle < 50.0f)
        divider = 240.0f;
    else if (needleAngle < 111.0f)
        divider = 282.0f;
    return engine::Mathf::Clamp01(needleAngle / divider);
}

std::string CarDashboard::SpeedText(float speedKmh, bool mph, const std::string& kmhFormat,
                                    const std::string& mphFormat) {
    // Conversion comes before rounding: 100 km/h becomes 62 mph, and 87.5 km/h shown in km/h
    // becomes 88.
    const float value = mph ? speedKmh * 0.62f : speedKmh;
    // "{0:0}": no decimals, halves away from zero.
    const long rounded = std::lround(value);
    return Fill(mph ? mphFormat : kmhFormat, std::to_string(rounded));
}

std::string CarDashboard::GearText(bool changingGear, int direction, int currentGear) {
    // A shift in progress wins over reverse, so shifting while direction is -1 shows "N". The gear
    // index counts from 0, hence index 0 shows "1".
    if (changingGear) return "N";
    if (direction == -1) return "R";
    return std::to_string(currentGear + 1);
}

void CarDashboard::GetValues() {
    TorvaCarControllerV* car = CarScript();
    if (!car) return;
    if (engine::GameObject* needle = RpmNeedle.get()) {
        // At the default divider 6200 rpm gives 200 degrees. The stored angle stays positive, as
        // the bands of RpmFillAmount expect; the sign is flipped only when the needle is turned.
        rpmNeedleRotation = car->engineRPM / RpmNeedleAngleDivider;
        SetZ(needle, -rpmNeedleRotation);
        if (engine::Image* fill = RpmFill.get()) fill->fillAmount = RpmFillAmount(rpmNeedleRotation);
    }
    if (engine::GameObject* needle = SpeedNeedle.get()) {
        kmhNeedleRotation = car->speed;  // one degree per km/h, whatever the text's unit
        SetZ(needle, -kmhNeedleRotation);
    }
    if (engine::Text* label = SpeedLabel.get())
        label->text = SpeedText(car->speed, GameSettings::SpeedUnit() == SpeedUnits::MPH, KmhSpeedFormat,
                                MphSpeedFormat);
    // A tank with no capacity counts as empty, which avoids dividing by zero. Otherwise 50 of 200
    // gives 0.25, which is a quarter of the bar and, at the default sweep, 45 degrees of needle.
    const float nosRatio = car->NosMaxAmount > 0.0f ? engine::Mathf::Clamp01(car->NoS / car->NosMaxAmount) : 0.0f;
    if (engine::GameObject* needle = NosNeedle.get()) {
        NoSNeedleRotation = nosRatio * NosNeedleFullAngle;
        SetZ(needle, -NoSNeedleRotation);
    }
    if (engine::Image* fill = NosFill.get()) fill->fillAmount = nosRatio;
    if (engine::Text* label = GearLabel.get()) label->text = GearText(car->changingGear, car->direction, car->currentGear);
}

void CarDashboard::OnUserWatchedRewardedN2O() {
    TorvaCarControllerV* car = CarScript();
    if (!car) {
        engine::Log::Warning("[CarDashboard] : double nitrous earned with no player car; nothing to fill");
        return;
    }
    // Amount and capacity double together, so the ratio is unchanged: 30 of 100 becomes 60 of 200,
    // still 0.3. The gain shows as a longer bar, not a fuller one.
    car->NoS *= 2.0f;
    car->NosMaxAmount *= 2.0f;
    if (engine::Image* fill = NosFill.get()) {
        if (auto* frame = dynamic_cast<engine::RectTransform*>(fill->transform()->parent())) {
            // Widens the frame from its present width, so rewards add up: two of them make it 140
            // units wider.
            frame->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, frame->rect().width + 70.0f);
        }
    }
}

}  // namespace XQ::VehicleController

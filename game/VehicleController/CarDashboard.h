#pragma once
// The in-car part of the gameplay scene's head-up display: rev counter (needle and coloured
// fill), speed needle and speed text in the player's unit, nitrous gauge, gear letter, and
// which driving controls are on screen. The gauges are refreshed on every fifth frame, after
// the frame's updates, from the car the player sits in; the other four frames write nothing.
// One per scene: CarDashboard::Instance().
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Common/Util/Instancer.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/VehicleController/CarController.h"
#include "game/VehicleController/UI/UISteeringWheelController.h"

class TorvaCarControllerV;

namespace XQ::VehicleController {

class CarDashboard : public Common::Instancer<CarDashboard> {
    ENGINE_COMPONENT(CarDashboard)
public:
    static constexpr int kRefreshEveryFrames = 5;

    engine::Ref<CarController> PlayerCar;
    engine::Ref<engine::Button> CarChangeCameraBttn;
    engine::Ref<TorvaCarCamera> CarCamera;
    engine::Ref<engine::GameObject> RpmNeedle;
    engine::Ref<engine::Image> RpmFill;
    float RpmNeedleAngleDivider = 31.0f;  // revolutions per minute per degree of needle
    engine::Ref<engine::GameObject> SpeedNeedle;
    engine::Ref<engine::Text> SpeedLabel;
    std::string KmhSpeedFormat = "{0}<size=18>Km/h</size>";
    std::string MphSpeedFormat = "{0}<size=18>MPH</size>";
    engine::Ref<engine::Image> NosFill;  // its parent's rectangle is the bar's frame
    engine::Ref<engine::GameObject> NosNeedle;
    engine::Ref<engine::GameObject> ManualGearUIGroup;
    engine::Ref<engine::Text> GearLabel;
    engine::Ref<engine::GameObject> BrakeBttn;
    engine::Ref<engine::GameObject> GyroBrakeBttn;
    engine::Ref<UISteeringWheelController> SteeringWheel;
    engine::Ref<engine::GameObject> SteeringButtons;
    // The nitrous needle's sweep from an empty to a full tank, in degrees.
    float NosNeedleFullAngle = 180.0f;
    ENGINE_FIELDS(PlayerCar, CarChangeCameraBttn, CarCamera, RpmNeedle, RpmFill, RpmNeedleAngleDivider, SpeedNeedle,
                  SpeedLabel, KmhSpeedFormat, MphSpeedFormat, NosFill, NosNeedle, ManualGearUIGroup, GearLabel,
                  BrakeBttn, GyroBrakeBttn, SteeringWheel, SteeringButtons, NosNeedleFullAngle)

    float rpmNeedleRotation = 0.0f;
    float kmhNeedleRotation = 0.0f;
    float NoSNeedleRotation = 0.0f;

    // Shows the car's values from now on and points the driving camera at it.
    void SetPlayerCar(CarController* car);
    // Shows the control set the settings ask for.
    void UpdateCarControls();
    // Refreshes every gauge whose object is set from PlayerCar.
    void GetValues();
    // The double-nitrous reward: the tank holds twice as much, the bar grows 70 units.
    void OnUserWatchedRewardedN2O();

    // The rev fill for a needle angle (the dial's bands).
    static float RpmFillAmount(float needleAngle);
    // The speed text's number: km/h, or km/h x 0.62 in mph.
    static std::string SpeedText(float speedKmh, bool mph, const std::string& kmhFormat, const std::string& mphFormat);
    // "N" while shifting, "R" in reverse, else the gear number from 1.
    static std::string GearText(bool changingGear, int direction, int currentGear);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    TorvaCarControllerV* CarScript() const;

    engine::EventToken controlsToken_ = 0;
    engine::EventToken rewardToken_ = 0;
};

}  // namespace XQ::VehicleController

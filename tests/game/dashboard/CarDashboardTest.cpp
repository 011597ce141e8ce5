/*
 * Checks what a CarDashboard shows for a car and the chosen settings: needle angles, fills, label
 * texts and which control objects are active. Tests link a switched-off car through SetPlayerCar
 * and write its fields directly. The values then reach the gauges at once through GetValues or by
 * stepping frames, while control changes and rewards arrive through static events that the tests
 * raise themselves.
 */
#include "DashboardTestUtil.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/Common/PlayerSettings/UI/ControlsSettingsController.h"
#include "game/Game-Files/Scripts/UI/Popups/InGameRewardedPopup.h"

using XQ::Common::Settings::CarInputType;
using XQ::Common::Settings::CarTransmissionType;
using XQ::Common::Settings::ControlsSettingsController;
using XQ::Common::Settings::GameSettings;
using XQ::Common::Settings::SpeedUnits;
using XQ::VehicleController::CarDashboard;

namespace {
// Angles read back from 0 to 360 are folded so that a clockwise needle is negative: one at -30
// reads 330 and gives 330 - 360 = -30. The angles tested stay within half a turn.
float NeedleZ(engine::GameObject* needle) {
    float z = needle->transform()->eulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
}
}  // namespace

// Each band owns its lower edge: the divider is 195.74 below 30, 240 from 30, 282 from 50 and
// 293.25 from 111. The fill therefore steps back at an edge: 29.99 / 195.74 is about 0.153, but 30
// / 240 is 0.125.
TEST_F(DashboardTest, RevFillUsesTheDialBandsOnBothSidesOfEachEdge) {
    struct Case {
        float angle, divider;
    };
    const Case cases[] = {{29.99f, 195.74f}, {30.0f, 240.0f},  {49.99f, 240.0f},
                          {50.0f, 282.0f},   {110.99f, 282.0f}, {111.0f, 293.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_FLOAT_EQ(CarDashboard::RpmFillAmount(c.angle), c.angle / c.divider);
    }
    EXPECT_FLOAT_EQ(CarDashboard::RpmFillAmount(400.0f), 1.0f);  // kept inside the bar
}

TEST_F(DashboardTest, GaugesShowTheCarsValuesInTheChosenUnit) {
    CarDashboard* d = MakeDashboard();
    d->SetPlayerCar(MakeCar());
    struct Case {
        SpeedUnits unit;
        float rpm, speed;
        bool shifting;
        int direction, gear;
        const char* text;
        const char* gearText;
    };
    // Gears count from 0, so currentGear 2 shows as 3, unless direction -1 makes it R. Three rpm
    // values land on band edges of RpmFillAmount: 930 / 31 = 30, 1550 / 31 = 50 and 3441 / 31 =
    // 111.
    const Case cases[] = {
        {SpeedUnits::KMH, 930.0f, 100.0f, false, 1, 2, "100<size=18>Km/h</size>", "3"},
        {SpeedUnits::MPH, 1550.0f, 100.0f, false, -1, 0, "62<size=18>MPH</size>", "R"},
        {SpeedUnits::MPH, 3441.0f, 0.4f, true, -1, 0, "0<size=18>MPH</size>", "N"},  // shifting beats reverse
        {SpeedUnits::KMH, 0.0f, 57.5f, false, 1, 0, "58<size=18>Km/h</size>", "1"},   // halves away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GameSettings::set_SpeedUnit(c.unit);
        car->engineRPM = c.rpm;
        car->speed = c.speed;
        car->changingGear = c.shifting;
        car->direction = c.direction;
        car->currentGear = c.gear;
        car->NoS = 25.0f;
        car->NosMaxAmount = 100.0f;
        d->GetValues();
        EXPECT_EQ(d->SpeedLabel->text, c.text);
        EXPECT_EQ(d->GearLabel->text, c.gearText);
        EXPECT_FLOAT_EQ(d->rpmNeedleRotation, c.rpm / 31.0f);
        EXPECT_NEAR(NeedleZ(d->RpmNeedle.get()), -c.rpm / 31.0f, 1e-3f);
        EXPECT_NEAR(NeedleZ(d->SpeedNeedle.get()), -c.speed, 1e-3f);  // km/h whatever the text shows
        EXPECT_FLOAT_EQ(d->RpmFill->fillAmount, CarDashboard::RpmFillAmount(c.rpm / 31.0f));
        // A quarter of the tank, 25 / 100, fills a quarter of the bar and turns the needle 45
        // degrees clockwise.
        EXPECT_FLOAT_EQ(d->NosFill->fillAmount, 0.25f);
        EXPECT_NEAR(NeedleZ(d->NosNeedle.get()), -45.0f, 1e-3f);
    }
}

TEST_F(DashboardTest, GaugesRefreshOnlyOnEveryFifthFrame) {
    CarDashboard* d = MakeDashboard();
    d->SetPlayerCar(MakeCar());
    // Twelve frames in a row hold at least two multiples of five. The speed changes on each, so
    // the label tells which frame refreshed it last.
    for (int i = 0; i < 12; ++i) {
        car->speed = static_cast<float>(engine::Time::frameCount() + 1);  // the coming frame's number
        const std::string before = d->SpeedLabel->text;
        Frames(1);
        const int frame = engine::Time::frameCount();
        SCOPED_TRACE(frame);
        if (frame % 5 == 0)
            EXPECT_EQ(d->SpeedLabel->text, std::to_string(frame) + "<size=18>Km/h</size>");
        else
            EXPECT_EQ(d->SpeedLabel->text, before);
    }
}

TEST_F(DashboardTest, ControlSetsFollowTheSettings) {
    struct Case {
        CarInputType input;
        CarTransmissionType transmission;
        bool wheel, buttons, brake, gyroBrake, manual;
    };
    const Case cases[] = {
        {CarInputType::Buttons, CarTransmissionType::Automatic, false, true, true, false, false},
        {CarInputType::Steering, CarTransmissionType::Manual, true, false, true, false, true},
        {CarInputType::Gyro, CarTransmissionType::Automatic, false, false, false, true, false},
    };
    CarDashboard* d = MakeDashboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.input));
        GameSettings::set_CarInput(c.input);
        GameSettings::set_CarTransmission(c.transmission);
        // The settings are written first because the dashboard reads them when the event comes. No
        // frame follows, so the switch must happen inside Invoke.
        ControlsSettingsController::OnControlsChange.Invoke();
        EXPECT_EQ(d->SteeringWheel->gameObject()->activeSelf(), c.wheel);
        EXPECT_EQ(d->SteeringButtons->activeSelf(), c.buttons);
        EXPECT_EQ(d->BrakeBttn->activeSelf(), c.brake);
        EXPECT_EQ(d->GyroBrakeBttn->activeSelf(), c.gyroBrake);
        EXPECT_EQ(d->ManualGearUIGroup->activeSelf(), c.manual);
    }
    // A value outside the three leaves the four objects as they were.
    GameSettings::set_CarInput(static_cast<CarInputType>(7));
    engine::LogCapture logs;
    d->UpdateCarControls();
    // Gyro was the last row, so its state is the one that must survive.
    EXPECT_TRUE(d->GyroBrakeBttn->activeSelf());
    EXPECT_FALSE(d->BrakeBttn->activeSelf());
    EXPECT_TRUE(logs.Contains("out of range"));
}

TEST_F(DashboardTest, DoubleNitrousDoublesTheTankAndWidensTheBar) {
    CarDashboard* d = MakeDashboard();
    Frames(1);  // the scene starts: the reward hook is on
    auto* frame = dynamic_cast<engine::RectTransform*>(d->NosFill->transform()->parent());
    const float width = frame->rect().width;
    InGameRewardedPopup::OnUserWatchedRewardedN2o.Invoke();  // no car yet: nothing to fill, no harm
    EXPECT_FLOAT_EQ(frame->rect().width, width);
    d->SetPlayerCar(MakeCar());
    car->NoS = 30.0f;
    car->NosMaxAmount = 100.0f;
    // Tank and contents both double, so the filled share stays 30 / 100 = 60 / 200; the gain shows
    // in the bar's width, 200 to 270.
    InGameRewardedPopup::OnUserWatchedRewardedN2o.Invoke();
    EXPECT_FLOAT_EQ(car->NoS, 60.0f);
    EXPECT_FLOAT_EQ(car->NosMaxAmount, 200.0f);
    EXPECT_FLOAT_EQ(frame->rect().width, width + 70.0f);
    EXPECT_FLOAT_EQ(frame->rect().height, 24.0f);
}

TEST_F(DashboardTest, ACarThatIsGoneIsNoLongerRead) {
    CarDashboard* d = MakeDashboard();
    XQ::VehicleController::CarController* wrapper = MakeCar();
    d->SetPlayerCar(wrapper);
    car->speed = 40.0f;
    d->GetValues();
    EXPECT_EQ(d->SpeedLabel->text, "40<size=18>Km/h</size>");
    // The controller behind car sits on the same object and goes with it, so car must not be used
    // from here on. The ten frames below include two refreshes.
    engine::Object::DestroyImmediate(wrapper->gameObject());
    Frames(10);
    d->GetValues();
    EXPECT_EQ(d->SpeedLabel->text, "40<size=18>Km/h</size>");
    EXPECT_EQ(d->PlayerCar.get(), nullptr);
}

TEST_F(DashboardTest, DestroyedDashboardLeavesBothHooks) {
    CarDashboard* d = MakeDashboard();
    // The reward hook goes on when the scene starts; without this frame its count would not drop.
    Frames(1);
    EXPECT_EQ(CarDashboard::Instance(), d);
    // The events are static and may have other listeners, so counts are compared before and after.
    const size_t controls = ControlsSettingsController::OnControlsChange.count();
    const size_t rewards = InGameRewardedPopup::OnUserWatchedRewardedN2o.count();
    engine::Object::DestroyImmediate(d);
    EXPECT_EQ(ControlsSettingsController::OnControlsChange.count(), controls - 1);
    EXPECT_EQ(InGameRewardedPopup::OnUserWatchedRewardedN2o.count(), rewards - 1);
    EXPECT_EQ(CarDashboard::Instance(), nullptr);
}

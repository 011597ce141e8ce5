// The in-game interface: car mode for a driver and a passenger, on-foot mode, the camera
// hand-over, a target that is no car, and the gold text.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"
#include "game/VehicleController/CarController.h"
#include "tests/game/flow/FlowTest.h"

namespace {

// Switches the in-game interface between driver, passenger and on-foot modes and checks which
// pieces are shown. SetUp fills each slot with a plain object, so a test can read the visible
// state straight from the slots. The on-foot camera and a car root with a CarController stand
// ready for the mode calls, which take the car's transform as their target.
class GameplayUITest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ui = engine::GameObject::Create("GameplayUI")->AddComponent<GameplayUI>();
        for (auto* slot : {&ui->CharacterUI, &ui->CarUI, &ui->CarSharedUI, &ui->ChangeCameraBttn, &ui->EnterCarBttn,
                           &ui->ExitCarBttn})
            *slot = engine::GameObject::Create("Piece");
        engine::GameObject* onFoot = engine::GameObject::Create("Character-Camera");
        onFoot->transform()->set_position(engine::Vector3(1, 2, 3));
        ui->CharacterCamera = onFoot->AddComponent<engine::Camera>();
        engine::GameObject* car = engine::GameObject::Create("Car");
        // EnableCarMode accepts a target only if it has a car on it; the rock further down has
        // none and is refused.
        car->AddComponent<XQ::VehicleController::CarController>();
        carRoot = car->transform();
    }
    bool Shown(const engine::Ref<engine::GameObject>& o) const { return o->activeSelf(); }

    GameplayUI* ui = nullptr;
    engine::Transform* carRoot = nullptr;
};

}  // namespace

TEST_F(GameplayUITest, APassengerGetsTheSharedCarControlsOnly) {
    // Switched off first, so the check below shows that passenger mode does not turn the driver's
    // controls on.
    ui->CarUI->SetActive(false);
    ui->EnableCarMode(carRoot, false);
    EXPECT_TRUE(ui->IsInCar());
    EXPECT_TRUE(Shown(ui->CarSharedUI));
    EXPECT_TRUE(Shown(ui->ExitCarBttn));
    EXPECT_TRUE(Shown(ui->ChangeCameraBttn));
    EXPECT_FALSE(Shown(ui->CarUI));
    EXPECT_FALSE(Shown(ui->EnterCarBttn));
    EXPECT_FALSE(Shown(ui->CharacterUI));
}

TEST_F(GameplayUITest, GettingOutHidesBothCarControlSets) {
    // Getting in as the driver first means there are controls on screen for the on-foot mode to
    // hide.
    ui->EnableCarMode(carRoot, true);
    EXPECT_TRUE(Shown(ui->CarUI));
    ui->EnableCharacterMode(carRoot);
    EXPECT_FALSE(ui->IsInCar());
    EXPECT_FALSE(Shown(ui->CarUI));
    EXPECT_FALSE(Shown(ui->CarSharedUI));
    EXPECT_FALSE(Shown(ui->ExitCarBttn));
    EXPECT_TRUE(Shown(ui->EnterCarBttn));
    EXPECT_TRUE(Shown(ui->CharacterUI));
    // The car just left becomes what the on-foot camera looks at, and that camera becomes the
    // current one.
    EXPECT_EQ(ui->CharacterCameraTarget.get(), carRoot);
    EXPECT_EQ(ui->CurrentCamera(), ui->CharacterCamera.get());
}

TEST_F(GameplayUITest, ATargetWithoutACarChangesNothing) {
    engine::GameObject* rock = engine::GameObject::Create("Rock");
    ui->EnableCarMode(rock->transform(), true);
    EXPECT_TRUE(logs.Contains("Invalid Car Target (Rock)."));
    // The refusal is logged and the mode stays as it was.
    EXPECT_FALSE(ui->IsInCar());
}

TEST_F(GameplayUITest, TheGoldTextFollowsTheCurrencyNotices) {
    auto* gold = engine::GameObject::Create("Gold")->AddComponent<engine::Text>();
    gold->text = "scene";
    ui->GoldTxt = gold;
    engine::PlayerLoop::Step(1);
    // A frame alone must not touch the scene's text; only a currency notice does.
    EXPECT_EQ(gold->text, "scene");
    DataManager::UpdateGold(1500);
    // No frame is stepped after UpdateGold, so the text has to change within the call itself. Just
    // the change is checked, not the number format.
    EXPECT_NE(gold->text, "scene");
}

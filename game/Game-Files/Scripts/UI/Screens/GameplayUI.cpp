/*
 * Keeps the gameplay screen in one of two modes, in a car or on foot. EnableCarMode and
 * EnableCharacterMode first set what the coming camera follows and then call set_IsInCar, which
 * hands the pose over, swaps the objects and reports the new camera to ActiveCameraHelper. Start
 * logs which kind of game began and registers the on-foot camera. The gold text is refreshed by a
 * currency listener held between OnEnable and OnDisable.
 */
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/net/RoomRuntime.h"
#include "engine/ui/Text.h"
#include "game/Common/Extensions/Extensions.h"
#include "game/Common/Util/ActiveCameraHelper.h"
#include "game/Firebase/AnalyticsMan.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/Game-Files/Scripts/GameManager.h"
#include "game/SimpleCharacterController/CharacterController.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/VehicleController/CarController.h"

namespace {

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* go = object.get()) go->SetActive(shown);
}

void SetActiveCamera(engine::Camera* camera) {
    if (auto* helper = XQ::Common::ActiveCameraHelper::Instance()) helper->set_ActiveCamera(camera);
}

// The object a camera view sits on, for the hand-over between the two cameras.
engine::Transform* CameraObject(engine::Component* c) {
    return c ? c->transform() : nullptr;
}

}  // namespace

// Null when CarCamera is unset or is not a TorvaCarCamera. CurrentCamera passes that null on, so
// its callers must test the result.
engine::Camera* GameplayUI::DrivingCamera() const {
    auto* cam = dynamic_cast<TorvaCarCamera*>(CarCamera.get());
    return cam ? cam->actualCamera.get() : nullptr;
}

engine::Camera* GameplayUI::CurrentCamera() const {
    return isInCar ? DrivingCamera() : CharacterCamera.get();
}

void GameplayUI::Start() {
    engine::net::RoomClient& room = engine::net::RoomRuntime::Main()->client();
    std::string event = "gameplay_offline";
    // A room in offline mode counts as offline here: the event stays gameplay_offline whatever
    // CurrentMod holds.
    if (room.in_room() && !room.offline_mode()) {
        switch (GameManager::CurrentMod) {
            case GameMods::None: event = "gameplay_online"; break;
            case GameMods::King: event = "gameplay_mod_King"; break;
            case GameMods::Racing: event = "gameplay_mod_Racing"; break;
        }
    }
    XQ::AnalyticsMan::LogEvent(event);
    engine::Resources::UnloadUnusedAssets();
    SetActiveCamera(CharacterCamera.get());
}

void GameplayUI::OnEnable() {
    // The listener holds a Ref instead of a bare this, so a call that comes after the component is
    // gone does nothing.
    currencyToken_ = DataManager::OnCurrencyChange.Add([self = engine::Ref<GameplayUI>(this)] {
        if (self) self->UpdateText();
    });
}

void GameplayUI::OnDisable() {
    // Token 0 stands for no listener; resetting it keeps a second OnDisable from removing the same
    // token again.
    if (currencyToken_) DataManager::OnCurrencyChange.Remove(currencyToken_);
    currencyToken_ = 0;
}

void GameplayUI::UpdateText() {
    if (auto* text = dynamic_cast<engine::Text*>(GoldTxt.get()))
        text->text = XQ::Extensions::ToKString(DataManager::Data().Currency.Gold);
}

void GameplayUI::set_IsInCar(bool value) {
    isInCar = value;
    engine::Transform* driving = CameraObject(CarCamera.get());
    engine::Transform* onFoot = CameraObject(CharacterCamera.get());
    if (value) {
        // The pose is copied before the swap so that the view carries on from the same place. With
        // either camera missing the copy is skipped, but the rest still switches.
        if (driving && onFoot) {
            driving->set_position(onFoot->position());
            driving->set_rotation(onFoot->rotation());
        }
        if (driving) driving->gameObject()->SetActive(true);
        if (onFoot) onFoot->gameObject()->SetActive(false);
        // CarUI and CarSharedUI are not shown here: EnableCarMode does that after this call, as it
        // knows whether the player drives.
        Show(EnterCarBttn, false);
        Show(ExitCarBttn, true);
        Show(ChangeCameraBttn, true);
        Show(CharacterUI, false);
        SetActiveCamera(DrivingCamera());
        return;
    }
    if (driving && onFoot) {
        onFoot->set_position(driving->position());
        onFoot->set_rotation(driving->rotation());
    }
    if (driving) driving->gameObject()->SetActive(false);
    if (onFoot) onFoot->gameObject()->SetActive(true);
    Show(EnterCarBttn, true);
    Show(ExitCarBttn, false);
    Show(ChangeCameraBttn, false);
    Show(CharacterUI, true);
    Show(CarUI, false);
    Show(CarSharedUI, false);
    SetActiveCamera(CharacterCamera.get());
}

void GameplayUI::EnableCarMode(engine::Transform* car, bool isDriver) {
    auto* controller = car ? car->GetComponent<XQ::VehicleController::CarController>() : nullptr;
    // Without a controller the mode and the camera target stay as they were.
    if (!controller) {
        engine::Log::Error("Invalid Car Target (" + (car ? car->gameObject()->name() : std::string()) + ").");
        return;
    }
    if (auto* cam = dynamic_cast<TorvaCarCamera*>(CarCamera.get())) cam->SetTarget(controller->CarScript.get());
    set_IsInCar(true);
    if (isDriver) Show(CarUI, true);
    Show(CarSharedUI, true);
}

void GameplayUI::EnableCharacterMode(engine::Transform* character) {
    // If there is no local character either, the target becomes null and the mode still switches.
    if (!character)
        if (engine::GameObject* local = XQ::SimpleCharacterController::CharacterController::LocalPlayerCharacter.get())
            character = local->transform();
    CharacterCameraTarget = character;
    set_IsInCar(false);
}

#pragma once
// The head-up display of the gameplay scene, a per-scene singleton (null outside that scene, so
// callers test Instance() before use). It switches the player's view between car mode (driving
// or riding) and on-foot mode: the two cameras, the two control sets and each mode's buttons.
// It is also the scene's directory of shared interface pieces: the drift manager, the drift
// score panel, the chat button, the remote players' name tags and the unlock-car button.
//
// The vehicle family includes this header for DriftMan, so the interface pieces are held as
// plain objects and components (the driving camera is a TorvaCarCamera, GoldTxt an engine::Text,
// UnlockCarBttn an engine::Button) and nothing of the interface's own headers comes along.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/Common/Util/Instancer.h"
#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"

class GameplayUI : public XQ::Common::Instancer<GameplayUI> {
    ENGINE_COMPONENT(GameplayUI)
public:
    // The on-foot camera and the transform it follows.
    engine::Ref<engine::Camera> CharacterCamera;
    engine::Ref<engine::Transform> CharacterCameraTarget;
    engine::Ref<engine::GameObject> CharacterUI;
    // The driving camera (a TorvaCarCamera); it renders with its actualCamera.
    engine::Ref<engine::Component> CarCamera;
    // The driver's control set, and the car controls shown to driver and passenger alike.
    engine::Ref<engine::GameObject> CarUI;
    engine::Ref<engine::GameObject> CarSharedUI;
    engine::Ref<engine::GameObject> ChangeCameraBttn;
    engine::Ref<engine::GameObject> EnterCarBttn;
    engine::Ref<engine::GameObject> ExitCarBttn;
    engine::Ref<engine::Component> UnlockCarBttn;
    engine::Ref<engine::GameObject> ChatBttn;
    engine::Ref<engine::Transform> RemotePlayerUIContainer;
    engine::Ref<engine::GameObject> RemotePlayerIdUIPrefab;
    engine::Ref<engine::Component> GoldTxt;
    // The drift score panel.
    engine::Ref<engine::GameObject> DriftPointsHolder;
    engine::Ref<DriftManager> DriftMan;
    bool isInCar = false;
    ENGINE_FIELDS(CharacterCamera, CharacterCameraTarget, CharacterUI, CarCamera, CarUI, CarSharedUI,
                  ChangeCameraBttn, EnterCarBttn, ExitCarBttn, UnlockCarBttn, ChatBttn, RemotePlayerUIContainer,
                  RemotePlayerIdUIPrefab, GoldTxt, DriftPointsHolder, DriftMan)

    // The driving camera's view while in a car, else the on-foot camera.
    engine::Camera* CurrentCamera() const;
    bool IsInCar() const { return isInCar; }
    // Switches the mode; the camera shown next starts from the pose of the one hidden.
    void set_IsInCar(bool value);
    // Car mode for the car whose root is `car`; a driver also gets the driver's controls.
    void EnableCarMode(engine::Transform* car, bool isDriver);
    // On-foot mode following `character`, or the local player's character when none is given.
    void EnableCharacterMode(engine::Transform* character = nullptr);
    // The gold balance into GoldTxt.
    void UpdateText();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Camera* DrivingCamera() const;
    engine::EventToken currencyToken_ = 0;
};

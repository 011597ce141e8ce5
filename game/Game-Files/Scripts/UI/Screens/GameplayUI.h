#pragma once
// The in-game interface of the gameplay scene, a per-scene singleton: null outside that scene,
// so callers test Instance() before use.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "game/Common/Util/Instancer.h"
#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"

class GameplayUI : public XQ::Common::Instancer<GameplayUI> {
    ENGINE_COMPONENT(GameplayUI)
public:
    // The scene's drift manager.
    engine::Ref<DriftManager> DriftMan;
    // The driving camera's view while the local player is in a car, else the on-foot camera.
    engine::Ref<engine::Camera> carCamera;
    engine::Ref<engine::Camera> characterCamera;
    bool isInCar = false;
    // The button that takes the player out of the car.
    engine::Ref<engine::GameObject> ExitCarBttn;
    ENGINE_FIELDS(DriftMan, carCamera, characterCamera, isInCar, ExitCarBttn)

    engine::Camera* CurrentCamera() const { return isInCar ? carCamera.get() : characterCamera.get(); }
};

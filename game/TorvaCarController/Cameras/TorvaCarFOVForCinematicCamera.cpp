#include "game/TorvaCarController/Cameras/TorvaCarFOVForCinematicCamera.h"

#include "game/TorvaCarController/Cameras/TorvaCarCinematicCamera.h"

void TorvaCarFOVForCinematicCamera::Awake() {
    cinematicCamera = GetComponentInParent<TorvaCarCinematicCamera>();
}

void TorvaCarFOVForCinematicCamera::Update() {
    // Placed under no cinematic camera it has nothing to drive.
    if (cinematicCamera) cinematicCamera->targetFOV = FOV;
}

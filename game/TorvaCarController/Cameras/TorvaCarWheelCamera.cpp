#include "game/TorvaCarController/Cameras/TorvaCarWheelCamera.h"

#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarHoodCamera.h"

void TorvaCarWheelCamera::FixShake() {
    StartCoroutine(torva_detail::FixShakeRoutine(this));
}

void TorvaCarWheelCamera::OnDestroy() {
    // A rig in the wheel view outlives the car it sits in.
    TorvaCarCamera::TakeRigsOff(transform());
}

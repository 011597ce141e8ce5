#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"

void DriftManager::StartDrfit() {
    StopCoroutine("stopDriftNow");
    isDrifting = true;
}

void DriftManager::StopDrift() {
    if (isRunningDrift) return;
    StartCoroutine("stopDriftNow", StopDriftNow());
}

engine::Coroutine DriftManager::StopDriftNow() {
    co_await engine::WaitForSeconds{driftTime};
    if (!isDriftingTemp) isDrifting = false;
    isRunningDrift = false;
}

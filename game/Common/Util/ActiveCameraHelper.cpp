/*
 * Supplies a camera, taking the stored one, then the main one, then a newly created one, and tests
 * bounds against its view. A visibility check can therefore create a camera.
 */
#include "game/Common/Util/ActiveCameraHelper.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/GeometryUtility.h"

namespace XQ::Common {

engine::Camera* ActiveCameraHelper::ActiveCamera() {
    if (!activeCamera) activeCamera = engine::Camera::main();
    if (!activeCamera) {
        engine::Log::Info("[ActiveCameraHelper] Creating new Camera!");
        activeCamera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    }
    return activeCamera.get();
}

bool ActiveCameraHelper::CheckIfVisible(const engine::Bounds& bounds) {
    // Only the view volume is tested, so a box hidden behind a wall still counts as visible.
    auto planes = engine::GeometryUtility::CalculateFrustumPlanes(ActiveCamera()->viewProjectionMatrix());
    return engine::GeometryUtility::TestPlanesAABB(planes, bounds);
}

}  // namespace XQ::Common

#pragma once
// The camera that counts as active (set by the gameplay interface, else the scene's main
// camera, else a new one) and a test whether a box is in its view (traffic culling).
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/math/Bounds.h"
#include "engine/render/Camera.h"
#include "game/Common/Util/InstancerF.h"

namespace XQ::Common {

class ActiveCameraHelper : public InstancerF<ActiveCameraHelper> {
public:
    ENGINE_COMPONENT(ActiveCameraHelper)

    // Never null: a destroyed camera is replaced on the next read.
    engine::Camera* ActiveCamera();
    void set_ActiveCamera(engine::Camera* camera) { activeCamera = camera; }
    // Whether the box lies at least partly inside the active camera's view.
    bool CheckIfVisible(const engine::Bounds& bounds);

private:
    engine::Ref<engine::Camera> activeCamera;
};

}  // namespace XQ::Common

/*
 * Prepares a flipped camera at Awake, then switches it on or off each frame to follow the car's
 * state. OnEnable passes on the camera that InvertCamera found, so that has to run first.
 */
#include "game/TorvaCarController/Cameras/TorvaCarMirror.h"

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

namespace {

engine::Coroutine DrawAfterMainView(engine::Ref<engine::Camera> cam) {
    co_await engine::WaitForEndOfFrame{};
    if (cam) cam->depth = 1.0f;
}

}  // namespace

void TorvaCarMirror::Awake() {
    InvertCamera();
}

void TorvaCarMirror::InvertCamera() {
    cam = GetComponent<engine::Camera>();
    if (cam) {
        // Both matrices are reset first, so a second call flips the plain projection again instead
        // of undoing the first flip.
        cam->ResetWorldToCameraMatrix();
        cam->ResetProjectionMatrix();
        // With the scale on the right, x is negated before projecting: a point at x 2 is drawn
        // where -2 would be.
        cam->set_projectionMatrix(cam->projectionMatrix() *
                                  engine::Matrix4x4::Scale(engine::Vector3(-1.0f, 1.0f, 1.0f)));
    }
    carController = GetComponentInParent<TorvaCarControllerV>();
}

void TorvaCarMirror::OnEnable() {
    StartCoroutine(DrawAfterMainView(cam));
}

void TorvaCarMirror::Update() {
    if (!cam) return;
    // Remote and bot cars are under control too; only the player's own car shows its mirror.
    TorvaCarControllerV* car = carController.get();
    const bool on = car && car->canControl && car->IsLocal;
    if (cam->enabled() != on) cam->set_enabled(on);
}

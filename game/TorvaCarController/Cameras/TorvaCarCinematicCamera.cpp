#include "game/TorvaCarController/Cameras/TorvaCarCinematicCamera.h"

#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"

using engine::Quaternion;
using engine::Vector3;

// The pivot is made at creation already: the driving camera may attach to a camera created
// during the same after-frame step, before this one has had a frame.
void TorvaCarCinematicCamera::Awake() {
    EnsurePivot();
}

void TorvaCarCinematicCamera::Start() {
    EnsurePivot();
}

engine::GameObject* TorvaCarCinematicCamera::EnsurePivot() {
    if (pivot) return pivot.get();
    engine::GameObject* p = engine::GameObject::Create("Pivot");
    p->transform()->SetParent(transform(), false);
    p->transform()->set_localPosition(Vector3::zero());
    p->transform()->set_localRotation(Quaternion::identity());
    pivot = p;
    return p;
}

void TorvaCarCinematicCamera::Update() {
    TorvaCarCamera* rig = TorvaCarCamera::Instance();
    TorvaCarControllerV* car = rig ? rig->cameraTarget.playerVehicle.get() : nullptr;
    if (!car) return;
    engine::Transform* t = transform();
    const Vector3 own = t->eulerAngles();
    const Quaternion goal = Quaternion::Euler(own.x, car->transform()->eulerAngles().y + 180.0f, own.z);
    t->set_rotation(Quaternion::Slerp(t->rotation(), goal, engine::Time::deltaTime() * 3.0f));
    targetPosition = car->transform()->position() + targetOffset - t->forward() * 10.0f;
    t->set_position(targetPosition);
}

#include "game/TorvaCarController/Scripts/TorvaCarShadowRotConst.h"

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

void TorvaCarShadowRotConst::Start() {
    if (auto* car = GetComponentInParent<TorvaCarControllerV>()) root = car->transform();
}

void TorvaCarShadowRotConst::Update() {
    engine::Transform* car = root.get();
    if (!car) return;
    // The heading is taken from the car's forward direction on the ground, so a car on its
    // roof (whose Euler angles may read as turned half round) keeps its shadow's heading.
    engine::Vector3 f = car->forward();
    float yaw = car->eulerAngles().y;
    if (f.x * f.x + f.z * f.z > 1e-6f) yaw = engine::Mathf::Atan2(f.x, f.z) * 57.29578f;
    transform()->set_rotation(engine::Quaternion::Euler(90.0f, yaw, 0.0f));
}

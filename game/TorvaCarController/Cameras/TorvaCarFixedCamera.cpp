/*
 * Watches the rig's car from a spot by the road, narrowing the rig's field of view as the car gets
 * farther away. LateUpdate tracks the car and, once it is beyond maxDistance, calls
 * ChangePosition, which casts a ray roughly ahead of the car to pick the next spot. Both do
 * nothing without canTrackNow and a car.
 */
#include "game/TorvaCarController/Cameras/TorvaCarFixedCamera.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"

using engine::Mathf;
using engine::Vector3;

namespace {

// Keeps the camera this far from the car when a wall close ahead makes it step toward the car.
constexpr float kMinimumGapToCar = 2.0f;

// A non-null car implies a non-null rig, so callers test only the car.
TorvaCarControllerV* WatchedCar(TorvaCarCamera*& rig) {
    rig = TorvaCarCamera::Instance();
    return rig ? rig->cameraTarget.playerVehicle.get() : nullptr;
}

}  // namespace

void TorvaCarFixedCamera::LateUpdate() {
    if (!canTrackNow) return;
    TorvaCarCamera* rig = nullptr;
    TorvaCarControllerV* car = WatchedCar(rig);
    if (!car) return;
    engine::Transform* carT = car->transform();
    const float s = rig->cameraTarget.speed();
    distance = Vector3::Distance(transform()->position(), carT->position());
    const float base = distance > maxDistance / 10.0f ? maximumFOV : 70.0f;
    // The blend factor reaches 1 at two thirds of maxDistance, for example at 40 m when it is 60.
    rig->targetFieldOfView = Mathf::Lerp(base, minimumFOV, distance * 1.5f / maxDistance);
    // Aims ahead of the car by speed: 5 m at 100 km/h.
    targetPosition = carT->position() + carT->forward() * (s * 0.05f);
    transform()->Translate(-carT->forward() * (s / 50.0f * engine::Time::deltaTime()), engine::Space::Self);
    transform()->LookAt(targetPosition);
    if (distance > maxDistance) ChangePosition();
}

void TorvaCarFixedCamera::ChangePosition() {
    if (!canTrackNow) return;
    TorvaCarCamera* rig = nullptr;
    TorvaCarControllerV* car = WatchedCar(rig);
    if (!car) return;
    engine::Transform* carT = car->transform();
    const Vector3 carPos = carT->position();
    const float a = engine::Random::Range(-15.0f, 15.0f);
    const Vector3 dir = engine::Quaternion::AngleAxis(a, carT->up()) * carT->forward();

    engine::RaycastHit hit;
    const bool got = engine::Physics::Raycast(carPos, dir, hit, maxDistance);
    // The ray starts at the car itself, so its own colliders must be rejected, as must triggers.
    const bool usable = got && hit.collider && !hit.collider->isTrigger &&
                        !hit.collider->transform()->IsChildOf(carT) &&
                        !(hit.transform && hit.transform->IsChildOf(carT));
    if (!usable) {
        // The random angle doubles as the height: -8 gives 0 m, 12 gives 5 m.
        transform()->set_position(carPos + Vector3(0.0f, Mathf::Clamp(a, 0.0f, 5.0f), 0.0f));
        transform()->set_position(transform()->position() + dir * (maxDistance * 0.9f));
        return;
    }
    const Vector3 lookAt = carPos + Vector3(0.0f, Mathf::Clamp(a, 0.5f, 5.0f), 0.0f);
    transform()->set_position(hit.point);
    transform()->LookAt(lookAt);
    // Step 5 m toward the car, but never past it when the wall is close.
    const float gap = Vector3::Distance(hit.point, lookAt);
    // A gap of 4 m allows a 2 m step, and a gap under 2 m allows none. LookAt must come first,
    // since the step follows local forward.
    const float step = Mathf::Min(5.0f, Mathf::Max(0.0f, gap - kMinimumGapToCar));
    transform()->Translate(Vector3(0.0f, 0.0f, step), engine::Space::Self);
}

/*
 * Turns the overlap of two attach points into a hitch request. The other collider must carry an
 * attach point with a car above it, and this point must have a joint above it. If either is
 * lacking, nothing happens.
 */
#include "game/TorvaCarController/Scripts/TorvaCarTrailerAttachPoint.h"

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarTruckTrailer.h"

// Repeated entries need no filter here, because AttachTrailer ignores requests while its cooldown
// runs.
void TorvaCarTrailerAttachPoint::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    auto* otherPoint = other->GetComponent<TorvaCarTrailerAttachPoint>();
    if (!otherPoint) return;
    auto* car = otherPoint->GetComponentInParent<TorvaCarControllerV>(true);
    if (!car) return;
    auto* joint = GetComponentInParent<engine::ConfigurableJoint>(true);
    if (!joint) return;
    // Every trailer component on the joint's object takes the request.
    for (TorvaCarTruckTrailer* trailer : joint->gameObject()->GetComponents<TorvaCarTruckTrailer>())
        trailer->AttachTrailer(car);
}

void TorvaCarTrailerAttachPoint::Reset() {
    if (GetComponent<engine::BoxCollider>()) return;
    gameObject()->AddComponent<engine::BoxCollider>()->isTrigger = true;
}

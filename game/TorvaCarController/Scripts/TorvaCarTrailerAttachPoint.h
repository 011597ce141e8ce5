#pragma once
// A trigger on a car and on a trailer where the two hitch up. When another attach point with a
// car above it enters this one, the trailer whose joint sits on or above this point is
// attached to that car.
#include "engine/core/Component.h"
#include "engine/physics/Collider.h"

class TorvaCarTrailerAttachPoint : public engine::Component {
    ENGINE_COMPONENT(TorvaCarTrailerAttachPoint)
public:
    void OnTriggerEnter(engine::Collider* other) override;
    // Authoring set-up: a trigger box when the object has no box collider.
    void Reset();
};

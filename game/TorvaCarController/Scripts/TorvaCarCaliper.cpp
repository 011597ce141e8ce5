/*
 * Moves the caliper by moving a pivot above it. Start builds the pivot, and until then LateUpdate
 * does nothing; afterwards the pivot is written every frame while the caliper's own offset beneath
 * it stays untouched.
 */
#include "game/TorvaCarController/Scripts/TorvaCarCaliper.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/WheelCollider.h"

void TorvaCarCaliper::Start() {
    if (!wheelCollider) {
        engine::Log::Error("WheelCollider is not selected for this caliper named " + gameObject()->name());
        set_enabled(false);
        return;
    }
    engine::WheelCollider* wc = wheelCollider->wheelCollider();
    engine::Transform* holder = wc ? wc->transform() : wheelCollider->transform();
    engine::GameObject* pivot = engine::GameObject::Create("Pivot_" + gameObject()->name());
    pivot->transform()->SetParent(holder, false);
    pivot->transform()->set_localPosition(engine::Vector3::zero());
    pivot->transform()->set_localRotation(engine::Quaternion::identity());
    // Keeping the world pose stores the caliper's offset from the wheel in its local transform, so
    // the pivot has to be in place first.
    transform()->SetParent(pivot->transform(), true);
    newPivot = pivot;
    defLocalRotation = pivot->transform()->localRotation();
}

void TorvaCarCaliper::LateUpdate() {
    TorvaCarControllerWheelCollider* wheel = wheelCollider.get();
    if (!wheel || !newPivot || !wheel->wheelModel) return;
    engine::WheelCollider* wc = wheel->wheelCollider();
    if (!wc) return;
    // Caster and camber change sign for wheels at negative x: a camber of -3 gives 3 degrees about
    // z there and -3 on the other side, which includes x of 0. Steering is not mirrored.
    float side = wheel->transform()->localPosition().x < 0.0f ? -1.0f : 1.0f;
    engine::Transform* pivot = newPivot->transform();
    pivot->set_position(wheel->wheelPosition);
    pivot->set_localRotation(defLocalRotation * engine::Quaternion::Euler(side * wheel->caster,
                                                                          wc->steerAngle,
                                                                          side * wheel->camber));
}

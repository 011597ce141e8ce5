#pragma once
// What a cast reports about the surface it met.
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    // The body the collider belongs to (null for static colliders).
    Rigidbody* rigidbody = nullptr;
    // The body's transform when there is one, else the collider's.
    Transform* transform = nullptr;
    // Triangle of a triangle-mesh collider, -1 otherwise.
    int triangleIndex = -1;
};

// Whether queries see trigger colliders.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

}  // namespace engine

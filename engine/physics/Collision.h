#pragma once
// A contact report: what touched what, how hard and where.
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vector3 point;
    // Points away from the other collider, toward this one.
    Vector3 normal;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    // Penetration is negative.
    float separation = 0.0f;
};

// Seen from the receiver: the fields describe the other side of the pair.
class Collision {
public:
    // Velocity of the receiver minus that of the other side, before the step resolved them.
    Vector3 relativeVelocity;
    // Sum over the contacts of normal times the impulse the solver applied.
    Vector3 impulse;
    std::vector<ContactPoint> contacts;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

}  // namespace engine

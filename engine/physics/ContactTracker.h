#pragma once
// Begin, stay and end of contact and trigger pairs, derived from Bullet's manifolds by
// tracking the touching collider pairs from one step to the next.
#include <map>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/Collision.h"

class btDispatcher;

namespace engine {

class PhysicsWorld;

class ContactTracker {
public:
    // Gathers the pairs touching after this step.
    void Collect(btDispatcher& dispatcher, const PhysicsWorld& world);
    // Sends enter/stay/exit to both sides, ended pairs first.
    void Report();
    // Drops the pairs of a collider that left the world, without reports.
    void Forget(const Collider* c);
    void Clear() { pairs_.clear(); }

private:
    static Vector3 PreStepVelocity(const Collider* c);
    struct Pair {
        Ref<Collider> a, b;  // a has the lower instance id
        bool trigger = false;
        bool touching = false;  // seen in the current step
        bool wasTouching = false;
        std::vector<ContactPoint> contactsA;  // seen from a
        Vector3 impulseA;
        Vector3 relativeVelocityA;
    };
    std::map<std::pair<int, int>, Pair> pairs_;
};

}  // namespace engine

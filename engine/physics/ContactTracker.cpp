/*
 * Turns Bullet's contact points into enter, stay and exit calls on components. Collect runs after
 * a step and rebuilds the touching state of each collider pair; Report then compares it with the
 * state of the previous report and sends the events. Pairs live in pairs_ under their two instance
 * ids, lower id first, and their data is kept from the view of that first collider, then mirrored
 * for the other. Colliders are held through Ref, because a callback may destroy them while events
 * are still going out.
 */
#include "engine/physics/ContactTracker.h"

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Closer than this counts as touching (Bullet keeps points a little apart as well).
constexpr float kTouching = 0.005f;

// A trigger does not count as dynamic even on a moving body, because it pushes nothing.
bool IsDynamic(const Collider* c) {
    Rigidbody* b = c->attachedRigidbody();
    return b && !b->isKinematic && !c->isTrigger;
}

// Every component of the collider's object, then of its body's object when that is another.
std::vector<Ref<Component>> ReceiversOf(Collider* c) {
    // The list is a snapshot of Refs, so a callback may add or remove components without upsetting
    // the loop in Deliver.
    std::vector<Ref<Component>> out;
    for (Component* k : c->gameObject()->components()) out.emplace_back(k);
    Rigidbody* b = c->attachedRigidbody();
    if (b && b->gameObject() != c->gameObject())
        for (Component* k : b->gameObject()->components()) out.emplace_back(k);
    return out;
}

// A receiver destroyed by an earlier one is skipped. A std::exception is logged and the remaining
// receivers still get their call.
template <class F>
void Deliver(Collider* self, const char* hook, F&& call) {
    for (auto& r : ReceiversOf(self)) {
        Component* k = r.get();
        if (!k) continue;
        try {
            call(k);
        } catch (const std::exception& e) {
            Log::Error(std::string("[") + k->typeName() + "] " + hook + " threw: " + e.what());
        }
    }
}

// gameObject is that of the collider itself, while transform is the body's when there is one, so
// the two can belong to different objects.
Collision MakeCollision(Collider* other, const std::vector<ContactPoint>& contacts, Vector3 impulse,
                        Vector3 relVel) {
    Collision col;
    col.collider = other;
    col.rigidbody = other->attachedRigidbody();
    col.gameObject = other->gameObject();
    col.transform = col.rigidbody ? col.rigidbody->transform() : other->transform();
    col.contacts = contacts;
    col.impulse = impulse;
    col.relativeVelocity = relVel;
    return col;
}

}  // namespace

void ContactTracker::Collect(btDispatcher& dispatcher, const PhysicsWorld& world) {
    // wasTouching and relativeVelocityA survive the reset. An exit report therefore has no
    // contacts and zero impulse, but still carries the velocity from the last touching step.
    for (auto& [key, p] : pairs_) {
        p.touching = false;
        p.contactsA.clear();
        p.impulseA = Vector3::zero();
    }
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Positive distance is a gap: 0.004 still counts as touching, 0.01 does not.
            if (pt.getDistance() > kTouching) continue;
            // Colliders are looked up per point, not per manifold, since a body's shape can be a
            // compound of several. One manifold can thus feed several pairs, and several manifolds
            // can feed one.
            Collider* c0 = world.Resolve(o0, pt.m_index0);
            Collider* c1 = world.Resolve(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = c0->isTrigger || c1->isTrigger;
            // Without a dynamic side, only pairs that involve a trigger are reported.
            if (!trigger && !IsDynamic(c0) && !IsDynamic(c1)) continue;
            // Bullet may list the bodies in either order, so sorting by id gives a pair the same
            // key at every step. With ids 9 and 4, flip is true, a is the collider with id 4, and
            // the normal has to be negated to point toward it.
            bool flip = c0->GetInstanceID() > c1->GetInstanceID();
            Collider* a = flip ? c1 : c0;
            Collider* b = flip ? c0 : c1;
            auto key = std::make_pair(a->GetInstanceID(), b->GetInstanceID());
            auto it = pairs_.find(key);
            if (it == pairs_.end()) {
                Pair fresh;
                fresh.a = a;
                fresh.b = b;
                it = pairs_.emplace(key, std::move(fresh)).first;
            }
            Pair& p = it->second;
            p.trigger = trigger;
            p.touching = true;
            // Taken from before the step, because the solver has already changed the current
            // velocities.
            p.relativeVelocityA = PreStepVelocity(a) - PreStepVelocity(b);
            // Bullet's normal points from body 1 toward body 0.
            Vector3 n01 = FromBt(pt.m_normalWorldOnB);
            Vector3 normalA = flip ? -n01 : n01;
            ContactPoint cp;
            cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            cp.normal = normalA;
            cp.thisCollider = a;
            cp.otherCollider = b;
            cp.separation = pt.getDistance();
            p.contactsA.push_back(cp);
            // Sums over the pair's points: a normal of (0,1,0) with impulses 2 and 3 gives
            // (0,5,0).
            p.impulseA += normalA * pt.getAppliedImpulse();
        }
    }
}

void ContactTracker::Report() {
    struct Event {
        int kind;  // 0 exit, 1 enter, 2 stay
        Pair pair;
    };
    // Events are copied out before the first callback, since callbacks may lead to Forget or
    // Clear, which would invalidate an iterator into pairs_.
    std::vector<Event> exits, others;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        // A pair with a destroyed collider is dropped without an exit event.
        if (!p.a || !p.b) {
            it = pairs_.erase(it);
            continue;
        }
        if (p.touching) {
            // wasTouching must be read before it is set. A pair that touches for two steps and
            // then parts yields 1, 2 and 0; touching again later starts a fresh pair with 1.
            others.push_back({p.wasTouching ? 2 : 1, p});
            p.wasTouching = true;
            ++it;
        } else {
            // A pair that was collected but never reported gets no exit, so each exit follows an
            // enter.
            if (p.wasTouching) exits.push_back({0, p});
            it = pairs_.erase(it);
        }
    }
    exits.insert(exits.end(), others.begin(), others.end());
    for (Event& e : exits) {
        Collider* a = e.pair.a.get();
        Collider* b = e.pair.b.get();
        // Callbacks of earlier events may have destroyed either collider since the copy was made.
        if (!a || !b) continue;
        if (e.pair.trigger) {
            auto hook = [&](Collider* self, Collider* other) {
                // Checked again for each receiver, because one of them may destroy the other
                // collider midway.
                Ref<Collider> keep(other);
                Deliver(self, "trigger report", [&](Component* k) {
                    Collider* o = keep.get();
                    if (!o) return;
                    if (e.kind == 0)
                        k->OnTriggerExit(o);
                    else if (e.kind == 1)
                        k->OnTriggerEnter(o);
                    else
                        k->OnTriggerStay(o);
                });
            };
            hook(a, b);
            // Both pointers are fetched anew, as the first side's callbacks may have destroyed
            // either collider.
            if ((b = e.pair.b.get()) && (a = e.pair.a.get())) hook(b, a);
            continue;
        }
        // The view from b: normals turn round and the colliders swap places, while point and
        // separation are the same from both sides.
        std::vector<ContactPoint> flipped = e.pair.contactsA;
        for (auto& cp : flipped) {
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
        }
        auto send = [&](Collider* self, const Collision& col) {
            Deliver(self, "contact report", [&](Component* k) {
                if (e.kind == 0)
                    k->OnCollisionExit(col);
                else if (e.kind == 1)
                    k->OnCollisionEnter(col);
                else
                    k->OnCollisionStay(col);
            });
        };
        send(a, MakeCollision(b, e.pair.contactsA, e.pair.impulseA, e.pair.relativeVelocityA));
        a = e.pair.a.get();
        b = e.pair.b.get();
        if (a && b) send(b, MakeCollision(a, flipped, -e.pair.impulseA, -e.pair.relativeVelocityA));
    }
}

// A collider without a body counts as standing still.
Vector3 ContactTracker::PreStepVelocity(const Collider* c) {
    Rigidbody* b = c->attachedRigidbody();
    return b ? b->preStepVelocity_ : Vector3::zero();
}

// Matches by address on either side of the pair. Events already copied by a running Report are not
// affected.
void ContactTracker::Forget(const Collider* c) {
    if (!c) return;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.a.get() == c || it->second.b.get() == c)
            it = pairs_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine

/*
 * Answers ray, sphere-sweep and overlap queries against the Bullet world and forwards global
 * settings to the PhysicsWorld singleton. A query first rejects unusable input, then calls Sync so
 * Bullet holds current transforms, then runs a Bullet test with one of the local callback structs.
 * Those callbacks turn Bullet's object and child index back into a Collider through Resolve and
 * filter it with Accepts, so layer masks and trigger rules apply per collider, not in the broad
 * phase. Settings live in PhysicsWorld; nothing is kept here between calls.
 */
#include "engine/physics/Physics.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Casts never reach farther than this, whatever distance is asked.
constexpr float kFar = 1e5f;

bool HitTriggers(QueryTriggerInteraction q) {
    if (q == QueryTriggerInteraction::UseGlobal) return PhysicsWorld::Get().queriesHitTriggers;
    return q == QueryTriggerInteraction::Collide;
}

// The collider must be non-null; the callbacks check it with Accepts first. With a rigidbody
// attached, the reported transform is the body's, so a hit on a child part still names the moving
// object as a whole while h.collider names the part.
RaycastHit MakeHit(Collider* c, Vector3 point, Vector3 normal, float distance, int triangle) {
    RaycastHit h;
    h.point = point;
    h.normal = normal.normalized();
    h.distance = distance;
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    h.transform = h.rigidbody ? h.rigidbody->transform() : c->transform();
    h.triangleIndex = triangle;
    return h;
}

// Gives -1 when there is no triangle to report. A body compound is excluded because there the same
// Bullet field carries the child index, which must not be passed off as a triangle number.
int TriangleOf(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
    auto* h = static_cast<PhysicsHandle*>(o->getUserPointer());
    if (!info || !h || h->isBodyCompound) return -1;
    return info->m_shapePart >= 0 ? info->m_triangleIndex : -1;
}

// Serves both Raycast and RaycastAll. In closest mode hits holds at most one entry and fractions
// stays empty; in the other mode the two vectors run in parallel, so index i in one belongs to
// index i in the other.
struct RayQuery : btCollisionWorld::RayResultCallback {
    RayQuery(btVector3 f, btVector3 t, float len, int m, bool trig, bool every)
        : from(f), to(t), length(len), mask(m), triggers(trig), all(every) {
        // Picks Bullet's GJK convex cast for rays against convex shapes in place of its default
        // sub-simplex cast.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btVector3 from, to;
    float length;
    int mask;
    bool triggers, all;
    std::vector<RaycastHit> hits;
    std::vector<float> fractions;
    // Replaces Bullet's group and mask test. Layers wait until addSingleResult because the
    // children of one compound can sit on different layers.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return obj && obj->getUserPointer();
    }
    // The returned fraction tells Bullet how far along the ray to keep looking. A rejected
    // collider returns the limit unchanged, so the ray passes through it; collecting mode returns
    // 1 so that nearer hits do not cut off farther ones.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::Get().Resolve(r.m_collisionObject, child);
        if (!PhysicsWorld::Accepts(c, mask, triggers)) return all ? 1.0f : m_closestHitFraction;
        if (!all && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The ray's length matches maxDistance, so one fraction gives both point and distance:
        // 0.25 of a ray from x = 0 to x = 8 lands on x = 2 with distance 2.
        btVector3 p = from.lerp(to, r.m_hitFraction);
        RaycastHit hit = MakeHit(c, FromBt(p), FromBt(n), r.m_hitFraction * length,
                                 TriangleOf(r.m_collisionObject, r.m_localShapeInfo));
        m_collisionObject = r.m_collisionObject;
        if (all) {
            hits.push_back(hit);
            fractions.push_back(r.m_hitFraction);
            return 1.0f;
        }
        hits.assign(1, hit);
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Keeps the closest accepted contact of a swept shape; hit has meaning only once found is true. A
// later contact at an equal fraction is dropped, so the first one reported wins a tie.
struct SweepQuery : btCollisionWorld::ConvexResultCallback {
    SweepQuery(float len, int m, bool trig) : length(len), mask(m), triggers(trig) {}
    float length;
    int mask;
    bool triggers;
    bool found = false;
    RaycastHit hit;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return obj && obj->getUserPointer();
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::Get().Resolve(r.m_hitCollisionObject, child);
        if (!PhysicsWorld::Accepts(c, mask, triggers)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Bullet gives a sweep's contact point in world space despite the field's name, so it is
        // used without a transform. The distance is the travel of the shape's centre, not the gap
        // to the contact point.
        hit = MakeHit(c, FromBt(r.m_hitPointLocal), FromBt(n), r.m_hitFraction * length,
                      TriangleOf(r.m_hitCollisionObject, r.m_localShapeInfo));
        found = true;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Bullet calls back per contact point, so one collider may be reported many times; seen lets it
// into found once, in order of first contact.
struct OverlapQuery : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    int mask = 0;
    bool triggers = true;
    std::vector<Collider*> found;
    std::unordered_set<Collider*> seen;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return obj && obj != probe && obj->getUserPointer();
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points that are near but still apart. A positive distance is a gap,
        // so just touching or penetrating pairs count.
        if (cp.getDistance() > 0.0f) return 0;
        // The probe may arrive on either side of the pair, so the other object and its child index
        // are picked to match.
        bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        int child = firstIsProbe ? index1 : index0;
        Collider* c = PhysicsWorld::Get().Resolve(other, child);
        if (PhysicsWorld::Accepts(c, mask, triggers) && seen.insert(c).second) found.push_back(c);
        return 0;
    }
};

// Normalises direction and clamps maxDistance in place for the caller. The default infinite
// distance becomes 100000, which keeps the computed end point finite. A zero direction, or a
// distance that is NaN, zero or negative, fails.
bool CleanRay(Vector3 origin, Vector3& direction, float& maxDistance) {
    if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance)) return false;
    direction = direction.normalized();
    if (direction == Vector3::zero() || !(maxDistance > 0.0f)) return false;
    maxDistance = std::min(maxDistance, kFar);
    return true;
}

}  // namespace

Vector3 Physics::gravity() {
    return PhysicsWorld::Get().gravity();
}
void Physics::set_gravity(Vector3 g) {
    PhysicsWorld::Get().set_gravity(g);
}
bool Physics::queriesHitTriggers() {
    return PhysicsWorld::Get().queriesHitTriggers;
}
void Physics::set_queriesHitTriggers(bool value) {
    PhysicsWorld::Get().queriesHitTriggers = value;
}

// The stored matrix says who collides, so the flag is inverted on the way in and out. It governs
// contact pairs; queries look at their own layerMask instead.
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    PhysicsWorld::Get().SetLayersCollide(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    return !PhysicsWorld::Get().LayersCollide(layer1, layer2);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction query) {
    // Cleared before validation, so a miss or bad input leaves an empty hit instead of the
    // caller's old one.
    hit = RaycastHit{};
    if (!CleanRay(origin, direction, maxDistance)) return false;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync();
    btVector3 from = ToBt(origin), to = ToBt(origin + direction * maxDistance);
    RayQuery q(from, to, maxDistance, layerMask, HitTriggers(query), false);
    w.dynamics().rayTest(from, to, q);
    if (q.hits.empty()) return false;
    hit = q.hits[0];
    return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction query) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, query);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction query) {
    if (!CleanRay(origin, direction, maxDistance)) return {};
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync();
    btVector3 from = ToBt(origin), to = ToBt(origin + direction * maxDistance);
    RayQuery q(from, to, maxDistance, layerMask, HitTriggers(query), true);
    w.dynamics().rayTest(from, to, q);
    // Bullet reports hits in no useful order. Indices are sorted rather than hits so that
    // fractions stays aligned while comparing; equal fractions keep their reported order. A mesh
    // crossed twice can appear twice.
    std::vector<size_t> order(q.hits.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return q.fractions[a] < q.fractions[b]; });
    std::vector<RaycastHit> out;
    out.reserve(order.size());
    for (size_t i : order) out.push_back(q.hits[i]);
    return out;
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction query) {
    // The length is taken before Raycast normalises d. Two equal points give a zero direction and
    // therefore no hit.
    Vector3 d = end - start;
    return Raycast(start, d, hit, d.magnitude(), layerMask, query);
}

bool Physics::Linecast(Vector3 start, Vector3 end, int layerMask, QueryTriggerInteraction query) {
    RaycastHit hit;
    return Linecast(start, end, hit, layerMask, query);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction query) {
    hit = RaycastHit{};
    if (!CleanRay(origin, direction, maxDistance) || !(radius > 0.0f) || !std::isfinite(radius)) return false;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync();
    // The shape lives on the stack, since Bullet needs it just for the duration of the sweep.
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * maxDistance));
    SweepQuery q(maxDistance, layerMask, HitTriggers(query));
    w.dynamics().convexSweepTest(&sphere, from, to, q, 0.0f);
    if (!q.found) return false;
    hit = q.hit;
    return true;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask,
                                              QueryTriggerInteraction query) {
    if (!IsFinite(center) || !(radius > 0.0f) || !std::isfinite(radius)) return {};
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync();
    btSphereShape sphere(radius);
    // The probe is not added to the world and has no user pointer; contactTest needs only its
    // shape and pose.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapQuery q;
    q.probe = &probe;
    q.mask = layerMask;
    q.triggers = HitTriggers(query);
    w.dynamics().contactTest(&probe, q);
    return q.found;
}

bool Physics::CheckSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction query) {
    return !OverlapSphere(center, radius, layerMask, query).empty();
}

// Does nothing when called during a fixed step, because Sync returns early then.
void Physics::SyncTransforms() {
    PhysicsWorld::Get().Sync();
}

void Physics::Reset() {
    PhysicsWorld::Get().Reset();
}

}  // namespace engine

/*
 * Moves a capsule through the physics world by sweeping it and sliding along what it hits. Move
 * tries a stepped path first when one is possible, falls back to a flat one, then writes the
 * result to both the transform and the collision object. SimpleMove adds gravity on top and calls
 * Move. The flags of the last Move decide isGrounded, which in turn resets the fall speed kept
 * between frames.
 */
#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Nearest surface the capsule meets, skipping itself, triggers, and faces it moves away from.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, btVector3 dir)
        : ClosestConvexResultCallback(from, to), direction(dir) {}
    // The caller sets self, world and layer before the test; needsCollision dereferences world.
    const btCollisionObject* self = nullptr;
    const PhysicsWorld* world = nullptr;
    int layer = 0;
    btVector3 direction;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (obj == self) return false;
        auto* h = static_cast<PhysicsHandle*>(obj->getUserPointer());
        if (!h) return false;
        if (h->collider && h->collider->isTrigger) return false;
        return world->LayersCollide(layer, PhysicsWorld::LayerOf(*h));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Skipping the base call keeps this face from becoming the closest hit. A capsule touching
        // a wall can so slide along it (dot 0), and one standing on a floor can lift off.
        if (n.dot(direction) > -1e-4f) return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

}  // namespace

std::unique_ptr<btCollisionShape> CharacterController::BuildShape(Vector3 scale, Vector3& offset) {
    offset = Vector3::Scale(center, scale);
    Vector3 s = AbsScale(scale);
    float r = std::max(1e-3f, std::fabs(radius) * std::max(s.x, s.z));
    float h = std::max(2.0f * r, std::fabs(height) * s.y);
    // Bullet wants the height without the caps: radius 0.5 and height 2 at unit scale pass 0.5 and
    // 1. The axis is y, whatever the scale.
    return std::make_unique<btCapsuleShape>(r, h - 2.0f * r);
}

int CharacterController::Move(Vector3 motion) {
    // Cleared before the early returns, so a dropped or too short motion also leaves isGrounded
    // false.
    flags_ = CollisionFlagsNone;
    if (!IsFinite(motion)) {
        Log::Error("CharacterController on '" + name() + "': non-finite motion dropped");
        return flags_;
    }
    PhysicsWorld& world = PhysicsWorld::Get();
    world.Sync();
    Transform* t = transform();
    Vector3 start = t->position();
    if (!object_ || !shape_ || !inWorld_) return flags_;
    if (motion.sqrMagnitude() < minMoveDistance * minMoveDistance) {
        velocity_ = Vector3::zero();
        return flags_;
    }
    auto* capsule = static_cast<btConvexShape*>(shape_.get());
    Quaternion rot = t->rotation();
    btQuaternion brot = ToBt(rot);
    float skin = std::max(0.001f, skinWidth);
    // Compared with the y of a hit normal, where larger means flatter: a limit of 45 degrees
    // accepts normals with y above about 0.707.
    float walkable = std::cos(Mathf::Clamp(slopeLimit, 0.0f, 90.0f) * Mathf::Deg2Rad);
    int layer = gameObject()->layer();

    // Moves the capsule centre along delta until it meets something; reports the hit normal.
    auto sweep = [&](Vector3& cur, Vector3 delta, Vector3& normal) -> bool {
        float len = delta.magnitude();
        // Too short to have a direction; cur and normal stay as they were.
        if (len < 1e-6f) return false;
        btVector3 from = ToBt(cur), to = ToBt(cur + delta);
        SweepCallback cb(from, to, ToBt(delta / len));
        cb.self = object_.get();
        cb.world = &world;
        cb.layer = layer;
        world.dynamics().convexSweepTest(capsule, btTransform(brot, from), btTransform(brot, to), cb, 0.0f);
        if (!cb.hasHit()) {
            cur += delta;
            return false;
        }
        // Stops a skin's width short of the hit: length 1, fraction 0.5 and skin 0.08 travel 0.42.
        // A hit nearer than the skin gives 0 rather than a move backwards.
        float travel = std::max(0.0f, cb.m_closestHitFraction * len - skin);
        cur += delta * (travel / len);
        normal = FromBt(cb.m_hitNormalWorld).normalized();
        return true;
    };

    // One try at the move: optionally lifted by the step offset first, then across, then down.
    // A lifted try only counts when it comes down on walkable ground.
    auto attempt = [&](bool step, Vector3& cur, int& flags) -> bool {
        // Sweeps work on the capsule centre, not the transform's position. Starting over from
        // start means a failed stepped try leaves nothing behind for the flat one.
        cur = start + rot * offset_;
        flags = CollisionFlagsNone;
        Vector3 horizontal(motion.x, 0.0f, motion.z);
        float stepUp = 0.0f;
        Vector3 n;
        if (step) {
            Vector3 before = cur;
            sweep(cur, Vector3(0.0f, stepOffset, 0.0f), n);  // a low ceiling just limits the step
            stepUp = cur.y - before.y;
        }
        Vector3 rest = horizontal;
        // Each pass spends the distance moved and removes the part of the rest that points into
        // the surface. With (0.6, 0, 0.8) left, a move of 0.5 into a wall with normal (-1, 0, 0)
        // leaves (0, 0, 0.4). The limit of four passes bounds the work in corners.
        for (int i = 0; i < 4 && rest.sqrMagnitude() > 1e-12f; ++i) {
            Vector3 before = cur;
            if (!sweep(cur, rest, n)) break;
            float moved = (cur - before).magnitude();
            float total = rest.magnitude();
            if (n.y > walkable)
                flags |= CollidedBelow;
            else if (n.y < -0.1f)
                flags |= CollidedAbove;
            else
                flags |= CollidedSides;
            rest = rest * std::max(0.0f, 1.0f - moved / std::max(total, 1e-6f));
            rest = rest - n * Vector3::Dot(rest, n);
            if (n.y <= walkable && rest.y > 0.0f) rest.y = 0.0f;  // no climbing steep faces
        }
        bool landed = false;
        // Takes the actual lift back out: motion.y of -0.1 after a rise of 0.3 sweeps down 0.4.
        // Without a step this is just motion.y.
        float vertical = motion.y - stepUp;
        if (std::fabs(vertical) > 1e-7f) {
            Vector3 delta(0.0f, vertical, 0.0f);
            for (int i = 0; i < 3 && delta.sqrMagnitude() > 1e-12f; ++i) {
                Vector3 before = cur;
                if (!sweep(cur, delta, n)) break;
                if (vertical < 0.0f && n.y > walkable) {
                    flags |= CollidedBelow;
                    landed = true;
                    break;
                }
                if (vertical > 0.0f && n.y < -0.1f) {
                    flags |= CollidedAbove;
                    break;
                }
                flags |= CollidedSides;
                // A stepped try that comes down on a steep face has not landed, so it ends here
                // and the flat try replaces it.
                if (step) break;
                float moved = (cur - before).magnitude();
                delta = delta * std::max(0.0f, 1.0f - moved / std::max(delta.magnitude(), 1e-6f));
                delta = delta - n * Vector3::Dot(delta, n);  // slide down steep slopes
            }
        }
        return !step || landed;
    };
    Vector3 cur;
    // No stepping while moving upwards, nor without horizontal motion.
    bool canStep =
        stepOffset > 0.0f && motion.y <= 0.0f && (motion.x * motion.x + motion.z * motion.z) > 1e-10f;
    if (!canStep || !attempt(true, cur, flags_)) attempt(false, cur, flags_);
    Vector3 end = cur - rot * offset_;
    t->set_position(end);
    float dt = Time::deltaTime();
    // Uses the distance really covered, so a blocked move shows a lower speed than was asked for.
    velocity_ = dt > 0.0f ? (end - start) / dt : Vector3::zero();
    object_->setWorldTransform(ToBt(rot, cur));
    // Setting the transform does not refresh Bullet's broadphase bounds, and later queries would
    // still look for the capsule at its old place.
    world.dynamics().updateSingleAabb(object_.get());
    // Read after set_position, so the stored version includes this move's own change.
    seenVersion_ = t->version();
    if (isGrounded()) fallSpeed_ = 0.0f;
    return flags_;
}

bool CharacterController::SimpleMove(Vector3 speed) {
    float dt = Time::deltaTime();
    if (isGrounded()) fallSpeed_ = 0.0f;
    // Speed builds up over airborne frames: with gravity -10 and dt 0.02, the first frame gives
    // -0.2 m/s and a drop of 0.004. On the ground it restarts from zero, leaving a small downward
    // push that can find the floor again. The y of the given speed is ignored.
    fallSpeed_ += PhysicsWorld::Get().gravity().y * dt;
    Move(Vector3(speed.x * dt, fallSpeed_ * dt, speed.z * dt));
    return isGrounded();
}

}  // namespace engine

#pragma once
// The Bullet world behind the physics components (internal to the physics area). It owns
// Bullet's world; components own their shapes and objects and register while enabled.
// One fixed step: take in changes and moved transforms, wheels, the rigid-body step, poses
// back to transforms, then contact and trigger reports.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/ContactTracker.h"

namespace engine {

class Collider;
class Rigidbody;
class Joint;
class WheelCollider;
class CharacterController;
class PhysicMaterial;

inline btVector3 ToBt(Vector3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(Quaternion q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBt(Quaternion q, Vector3 p) {
    return btTransform(ToBt(q), ToBt(p));
}
inline bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
inline Vector3 AbsScale(Vector3 s) {
    return Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
}

// Stored as the user pointer of every Bullet object we add.
struct PhysicsHandle {
    Rigidbody* body = nullptr;     // a body's compound, or the body a trigger moves with
    Collider* collider = nullptr;  // own object of a static collider, trigger or mover
    bool isBodyCompound = false;
    bool isCharacter = false;
};

class PhysicsWorld {
public:
    // Created on first use; registers the frame-loop system and the reset hook once.
    static PhysicsWorld& Get();

    btDiscreteDynamicsWorld& dynamics() { return *world_; }
    btBroadphaseInterface& broadphase() { return *broadphase_; }

    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Rigidbody* b);
    void Unregister(Rigidbody* b);
    void Register(Joint* j);
    void Unregister(Joint* j);
    void Register(WheelCollider* w);
    void Unregister(WheelCollider* w);
    void MarkDirty() { dirty_ = true; }
    // Mass settings changed since the last step take effect now (before a push is applied).
    void RefreshMass(Rigidbody& b);

    // Changes and moved transforms into Bullet (before queries and each step).
    void Sync();
    void FixedStep(float dt);
    void Reset();

    // Settings.
    Vector3 gravity() const { return gravity_; }
    void set_gravity(Vector3 g);
    bool queriesHitTriggers = true;
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);

    // Queries' helpers.
    Collider* Resolve(const btCollisionObject* object, int childIndex) const;
    static bool Accepts(const Collider* c, int layerMask, bool hitTriggers);
    bool PairAllowed(const PhysicsHandle& a, const PhysicsHandle& b) const;
    static int LayerOf(const PhysicsHandle& h);
    static const PhysicMaterial* MaterialOf(const btCollisionObject* object);

    // The body's Bullet frame (at its centre of mass) from its transform.
    static btTransform BodyFrameFromTransform(const Rigidbody& b);

private:
    PhysicsWorld();
    void CreateWorld();
    void DestroyWorld();
    void SyncStructure();
    void SyncBodies(float dt);
    void SyncColliders();
    void SyncJoints();
    void WriteBack();
    void RecordVersions();
    void CheckJointBreaks();
    void AddBodyToWorld(Rigidbody& b);
    void RemoveBodyFromWorld(Rigidbody& b);
    void RebuildCompound(Rigidbody& b);
    void UpdateMassProperties(Rigidbody& b, bool keepOrigin);
    void AddOwnObject(Collider& c, Rigidbody* movingWith);
    void RemoveOwnObject(Collider& c);
    bool EnsureShape(Collider& c);
    void PlaceOwnObject(Collider& c);
    void ApplyBodySettings(Rigidbody& b);
    void BuildJoint(Joint& j);
    void DropJoint(Joint& j);
    void RefreshPairs(btCollisionObject* object);
    void Forget(Collider* c);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Joint*> joints_;
    std::vector<WheelCollider*> wheels_;
    ContactTracker tracker_;
    bool dirty_ = true;
    bool stepping_ = false;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};
    uint32_t layerMatrix_[32];
    friend class WheelSolver;
    friend class ContactTracker;
};

}  // namespace engine

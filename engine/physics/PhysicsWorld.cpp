/*
 * Owns the Bullet world and keeps it matched to the engine's colliders, rigidbodies, joints and
 * wheels. Registering a collider just records it; SyncStructure later merges solid colliders into
 * the compound of the nearest registered body above them, or gives them their own Bullet object.
 * Sync refreshes the world for queries, while FixedStep also runs wheels and solver, writes poses
 * back to transforms and reports contacts. stepping_ blocks syncing in mid-step, and transform
 * version numbers tell outside moves from those made by WriteBack.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelSolver.h"

namespace engine {

namespace {

// Applies the layer matrix and our pairing rules in Bullet's broad phase.
struct PairFilter : btOverlapFilterCallback {
    const PhysicsWorld* world = nullptr;
    // Bullet asks this when a pair forms and then caches the pair, so a change of layer or matrix
    // needs RefreshPairs to take effect. Objects without a PhysicsHandle fall back to Bullet's own
    // group and mask test.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* h0 = o0 ? static_cast<PhysicsHandle*>(o0->getUserPointer()) : nullptr;
        auto* h1 = o1 ? static_cast<PhysicsHandle*>(o1->getUserPointer()) : nullptr;
        if (!h0 || !h1) {
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
        }
        return world->PairAllowed(*h0, *h1);
    }
};

const PhysicMaterial& DefaultMaterial() {
    static const PhysicMaterial m;
    return m;
}

// Bullet calls this through a global hook while handling contacts. It takes one friction
// coefficient per contact, which here comes from the dynamic values; an object without a material
// counts as having the default one.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    const PhysicMaterial* ma = PhysicsWorld::MaterialOf(a);
    const PhysicMaterial* mb = PhysicsWorld::MaterialOf(b);
    if (!ma) ma = &DefaultMaterial();
    if (!mb) mb = &DefaultMaterial();
    return PhysicMaterial::Combine(ma->dynamicFriction, mb->dynamicFriction, ma->frictionCombine,
                                   mb->frictionCombine);
}

btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    const PhysicMaterial* ma = PhysicsWorld::MaterialOf(a);
    const PhysicMaterial* mb = PhysicsWorld::MaterialOf(b);
    if (!ma) ma = &DefaultMaterial();
    if (!mb) mb = &DefaultMaterial();
    return PhysicMaterial::Combine(ma->bounciness, mb->bounciness, ma->bounceCombine, mb->bounceCombine);
}

// Decides how a collider appears in Bullet: Child is merged into its body's compound, Own gets a
// separate collision object, and Wheel gets neither and is left to the wheel solver.
enum class Role { Wheel, Child, Own };

// The order of the tests matters: a wheel stays a wheel even when flagged as a trigger. A trigger
// on a body is kept out of the compound because Bullet's no-response flag applies to a whole
// object, and would stop the solid parts from colliding too.
Role RoleOf(const Collider& c, const Rigidbody* body) {
    if (dynamic_cast<const WheelCollider*>(&c)) return Role::Wheel;
    if (dynamic_cast<const CharacterController*>(&c)) return Role::Own;
    if (c.isTrigger || !body) return Role::Own;
    return Role::Child;
}

template <class T>
void EraseOne(std::vector<T*>& v, T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

// The negated comparison also catches NaN. The clamped value is written back to the component, so
// the warning does not repeat until someone sets another bad mass.
float SafeMass(Rigidbody& b) {
    if (!(b.mass > 0.0f) || !std::isfinite(b.mass)) {
        Log::Warning("Rigidbody on '" + b.name() + "': mass must be positive, clamped to 1e-07");
        b.mass = 1e-7f;
    }
    return b.mass;
}

// A root has depth 0. SyncStructure sorts bodies by this so that parents are handled before their
// children.
int Depth(const Transform* t) {
    int d = 0;
    for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
    return d;
}

}  // namespace

// The initialiser runs once, so the step system and reset hook are registered once too. Reset
// empties this same instance, which keeps references to it valid.
PhysicsWorld& PhysicsWorld::Get() {
    static PhysicsWorld* instance = [] {
        auto* w = new PhysicsWorld();
        PlayerLoop::AddSystem(
            LoopPhase::FixedPhysics, "Physics", [] { PhysicsWorld::Get().FixedStep(Time::fixedDeltaTime()); },
            0);
        PlayerLoop::AddResetHook([] { PhysicsWorld::Get().Reset(); });
        return w;
    }();
    return *instance;
}

// The two combine hooks are globals of the Bullet library, not members of a world, so they survive
// Reset and need no second setup.
PhysicsWorld::PhysicsWorld() {
    std::fill(std::begin(layerMatrix_), std::end(layerMatrix_), 0xffffffffu);
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;
    CreateWorld();
}

// Each part is built before the ones that take its pointer. The pair filter goes in before any
// object is added, so no pair can form under Bullet's default rules. gravity_ must already hold
// its value.
void PhysicsWorld::CreateWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    auto filter = std::make_unique<PairFilter>();
    filter->world = this;
    filter_ = std::move(filter);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setGravity(ToBt(gravity_));
}

// Runs in the reverse order of creation, because the world holds raw pointers to the rest.
void PhysicsWorld::DestroyWorld() {
    world_.reset();
    filter_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
}

// Joints go first since constraints point at bodies, then collider objects, then bodies. Clearing
// registered_ on the components lets them register again afterwards; until they do, the new world
// is empty.
void PhysicsWorld::Reset() {
    for (Joint* j : joints_) {
        DropJoint(*j);
        j->registered_ = false;
    }
    for (Collider* c : colliders_) {
        RemoveOwnObject(*c);
        c->body_ = nullptr;
        c->childIndex_ = -1;
        c->registered_ = false;
    }
    for (Rigidbody* b : bodies_) {
        RemoveBodyFromWorld(*b);
        b->body_.reset();
        b->compound_.reset();
        b->children_.clear();
        b->attached_.clear();
        b->wheels_.clear();
        b->registered_ = false;
    }
    // Shapes go after every object that used them.
    for (Collider* c : colliders_) c->shape_.reset();
    for (WheelCollider* w : wheels_) w->registered_ = false;
    colliders_.clear();
    bodies_.clear();
    joints_.clear();
    wheels_.clear();
    tracker_.Clear();
    DestroyWorld();
    gravity_ = Vector3(0.0f, -9.81f, 0.0f);
    std::fill(std::begin(layerMatrix_), std::end(layerMatrix_), 0xffffffffu);
    queriesHitTriggers = true;
    CreateWorld();
    dirty_ = true;
}

// Bodies have opted out of world gravity, so they pick up the new value in ApplyBodySettings at
// the next sync. A NaN or infinite vector leaves the old gravity in force.
void PhysicsWorld::set_gravity(Vector3 g) {
    if (!IsFinite(g)) {
        Log::Error("Physics.gravity: non-finite value dropped");
        return;
    }
    gravity_ = g;
    world_->setGravity(ToBt(g));
}

// A layer outside 0..31 counts as colliding, which also avoids an invalid shift or array index.
bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (layerMatrix_[a] & (1u << b)) != 0;
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("Physics.IgnoreLayerCollision: layers must be in 0..31");
        return;
    }
    // Both halves are written to keep the matrix symmetric: for layers 3 and 8, bit 8 of row 3 and
    // bit 3 of row 8 change together.
    if (collide) {
        layerMatrix_[a] |= 1u << b;
        layerMatrix_[b] |= 1u << a;
    } else {
        layerMatrix_[a] &= ~(1u << b);
        layerMatrix_[b] &= ~(1u << a);
    }
    // Re-pair everything under the new matrix.
    for (Rigidbody* body : bodies_)
        if (body->inWorld_) RefreshPairs(body->body_.get());
    for (Collider* c : colliders_)
        if (c->inWorld_) RefreshPairs(c->object_.get());
}

// A compound is one Bullet object and so has one layer for contacts, that of its body's game
// object. Queries differ: Accepts looks at the layer of the individual collider.
int PhysicsWorld::LayerOf(const PhysicsHandle& h) {
    if (h.isBodyCompound && h.body) return h.body->gameObject()->layer();
    if (h.collider) return h.collider->gameObject()->layer();
    return 0;
}

bool PhysicsWorld::PairAllowed(const PhysicsHandle& a, const PhysicsHandle& b) const {
    // Keeps a body's triggers from reporting the body's own solid parts.
    if (a.body && a.body == b.body) return false;
    // An object moves if it belongs to a body, as a compound or as a trigger riding along, or if
    // it is a character. Two that stand still have nothing to report, so static scenery does not
    // pair with itself.
    bool aMoves = a.body || a.isCharacter;
    bool bMoves = b.body || b.isCharacter;
    if (!aMoves && !bMoves) return false;
    // One trigger in the pair is enough to skip the dynamic-body test below, so a kinematic body
    // or a character can still set off a trigger.
    bool trigger = (a.collider && a.collider->isTrigger) || (b.collider && b.collider->isTrigger);
    if (!trigger) {
        // Solid pairs need a simulated body on one side; the mover does its own sweeps.
        bool aDyn = a.isBodyCompound && !a.body->isKinematic;
        bool bDyn = b.isBodyCompound && !b.body->isKinematic;
        if (!aDyn && !bDyn) return false;
    }
    return LayersCollide(LayerOf(a), LayerOf(b));
}

// Turns what Bullet reports into the component it stands for. The child index is valid because
// UpdateMassProperties fills the compound in the order of children_. Without a usable index a lone
// child is still unambiguous, but with several the answer is null.
Collider* PhysicsWorld::Resolve(const btCollisionObject* object, int childIndex) const {
    if (!object) return nullptr;
    auto* h = static_cast<PhysicsHandle*>(object->getUserPointer());
    if (!h) return nullptr;
    if (h->isBodyCompound) {
        const auto& kids = h->body->children_;
        if (childIndex >= 0 && childIndex < static_cast<int>(kids.size()))
            return kids[static_cast<size_t>(childIndex)];
        return kids.size() == 1 ? kids[0] : nullptr;
    }
    return h->collider;
}

bool PhysicsWorld::Accepts(const Collider* c, int layerMask, bool hitTriggers) {
    if (!c) return false;
    if (c->isTrigger && !hitTriggers) return false;
    return LayerInMask(c->gameObject()->layer(), layerMask);
}

const PhysicMaterial* PhysicsWorld::MaterialOf(const btCollisionObject* object) {
    auto* h = object ? static_cast<PhysicsHandle*>(object->getUserPointer()) : nullptr;
    if (!h) return nullptr;
    // Bullet hands over just the object, not the part that was touched, so the first child with a
    // material speaks for the whole body. Null makes the caller use the default material.
    if (h->isBodyCompound) {
        for (Collider* c : h->body->children_)
            if (c->sharedMaterial) return c->sharedMaterial.get();
        return nullptr;
    }
    return h->collider ? h->collider->sharedMaterial.get() : nullptr;
}

// Bullet puts a body's origin at its centre of mass, not at the transform. For position (10, 0,
// 0), no rotation and a local centre of (0, 1, 0), the frame sits at (10, 1, 0). comLocal_ already
// includes scale, so rotation alone is applied.
btTransform PhysicsWorld::BodyFrameFromTransform(const Rigidbody& b) {
    const Transform* t = b.transform();
    Quaternion r = t->rotation();
    return ToBt(r, t->position() + r * b.comLocal_);
}

// ---- registration -------------------------------------------------------------------------

void PhysicsWorld::Register(Collider* c) {
    if (c->registered_) return;
    c->registered_ = true;
    colliders_.push_back(c);
    dirty_ = true;
}

// Works at once rather than through dirty_, because the shape is freed here and Bullet must stop
// pointing to it first.
void PhysicsWorld::Unregister(Collider* c) {
    if (!c->registered_) return;
    c->registered_ = false;
    EraseOne(colliders_, c);
    tracker_.Forget(c);
    Rigidbody* body = c->body_;
    if (body) {
        EraseOne(body->attached_, c);
        auto& kids = body->children_;
        if (std::find(kids.begin(), kids.end(), c) != kids.end()) {
            // The compound points at this collider's shape: rebuild it without the shape now.
            std::vector<Collider*> rest;
            for (Collider* k : kids)
                if (k != c) rest.push_back(k);
            // The body is out of the world while its compound is swapped, and goes back only if it
            // was in before.
            bool wasIn = body->inWorld_;
            if (wasIn) RemoveBodyFromWorld(*body);
            body->children_ = rest;
            RebuildCompound(*body);
            if (wasIn) AddBodyToWorld(*body);
        }
    }
    // The object holds a raw pointer to the shape, so it must go before shape_ is reset.
    RemoveOwnObject(*c);
    c->shape_.reset();
    c->body_ = nullptr;
    c->childIndex_ = -1;
    dirty_ = true;
}

void PhysicsWorld::Register(Rigidbody* b) {
    if (b->registered_) return;
    b->registered_ = true;
    bodies_.push_back(b);
    // Mass, inertia and the empty compound are starting values that later steps replace. No motion
    // state is used, since poses are copied by hand in SyncBodies and WriteBack. Bullet's damping
    // is zero because FixedStep applies drag itself.
    if (!b->body_) {
        b->compound_ = std::make_unique<btCompoundShape>();
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b->compound_.get(), btVector3(1, 1, 1));
        b->body_ = std::make_unique<btRigidBody>(info);
        b->body_->setUserPointer(b->handle_.get());
        b->body_->setDamping(0.0f, 0.0f);
        // Without this flag, adding the body to the world would overwrite its gravity and break
        // useGravity = false.
        b->body_->setFlags(b->body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->body_->setSleepingThresholds(0.05f, 0.05f);
    }
    b->handle_->body = b;
    b->handle_->isBodyCompound = true;
    b->appliedMass_ = -1.0f;
    // A marker value that makes the next ApplyBodySettings see a difference and write the freeze
    // factors.
    b->appliedConstraints_ = -1;
    // The body starts without colliders; the next SyncStructure finds those below it and builds
    // the compound.
    b->structureDirty_ = true;
    b->children_.clear();
    b->comLocal_ = Vector3::zero();
    b->body_->setWorldTransform(BodyFrameFromTransform(*b));
    b->body_->setInterpolationWorldTransform(b->body_->getWorldTransform());
    b->body_->setLinearVelocity(btVector3(0, 0, 0));
    b->body_->setAngularVelocity(btVector3(0, 0, 0));
    // Records the starting pose as seen, so the first sync does not take it for a teleport.
    b->seenVersion_ = b->transform()->version();
    SafeMass(*b);
    UpdateMassProperties(*b, false);
    AddBodyToWorld(*b);
    dirty_ = true;
}

void PhysicsWorld::Unregister(Rigidbody* b) {
    if (!b->registered_) return;
    b->registered_ = false;
    EraseOne(bodies_, b);
    // A constraint holds references to both its bodies, so it must be dropped before either is
    // freed. The joint stays registered, and SyncJoints builds it anew if its ends allow.
    for (Joint* j : joints_)
        if (j->builtBody_ == b || j->builtConnected_ == b) DropJoint(*j);
    // The colliders outlive the body and stay registered. Their links are cut here, and dirty_
    // makes the next SyncStructure attach them to another body or turn them into objects of their
    // own.
    for (Collider* c : b->attached_) {
        tracker_.Forget(c);
        if (c->object_ && c->handle_->body == b) RemoveOwnObject(*c);
        c->body_ = nullptr;
        c->childIndex_ = -1;
    }
    RemoveBodyFromWorld(*b);
    b->children_.clear();
    b->attached_.clear();
    b->wheels_.clear();
    b->body_.reset();
    b->compound_.reset();
    dirty_ = true;
}

// Nothing is built yet: SyncJoints does that in the next fixed step, when both bodies have had
// their colliders merged.
void PhysicsWorld::Register(Joint* j) {
    if (j->registered_) return;
    j->registered_ = true;
    joints_.push_back(j);
}

void PhysicsWorld::Unregister(Joint* j) {
    if (!j->registered_) return;
    j->registered_ = false;
    DropJoint(*j);
    EraseOne(joints_, j);
}

void PhysicsWorld::Register(WheelCollider* w) {
    // The list itself is searched for duplicates, and registered_ is left untouched.
    if (std::find(wheels_.begin(), wheels_.end(), w) == wheels_.end()) wheels_.push_back(w);
    dirty_ = true;
}

void PhysicsWorld::Unregister(WheelCollider* w) {
    EraseOne(wheels_, w);
    if (w->body_) EraseOne(w->body_->wheels_, w);
    dirty_ = true;
}

// ---- Bullet objects -----------------------------------------------------------------------

void PhysicsWorld::AddBodyToWorld(Rigidbody& b) {
    // Adding twice, or adding a body that has no Bullet object, does nothing.
    if (b.inWorld_ || !b.body_) return;
    btRigidBody& rb = *b.body_;
    // The kinematic flag and the matching mass must be in place before insertion, because Bullet
    // sorts bodies into its lists at that moment. The mass update also puts the body back on its
    // transform.
    int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    b.addedKinematic_ = b.isKinematic;
    UpdateMassProperties(b, false);
    // The Bullet filters are left wide open here, since PairFilter makes the real decision.
    world_->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    if (b.isKinematic || b.neverSleep || !b.wheels_.empty())
        rb.forceActivationState(DISABLE_DEACTIVATION);
    else
        rb.forceActivationState(ACTIVE_TAG);
    b.inWorld_ = true;
    b.appliedGravity_ = !b.useGravity;  // forces the gravity to be set again
    b.seenLayer_ = b.gameObject()->layer();
}

void PhysicsWorld::RemoveBodyFromWorld(Rigidbody& b) {
    if (!b.inWorld_ || !b.body_) return;
    world_->removeRigidBody(b.body_.get());
    b.inWorld_ = false;
}

// Builds the shape again if its key, its scale or the hull choice differs from what it was built
// with, and returns true if so. The old shape is freed on the spot, so no Bullet object may still
// use it. The result can be null, which callers must allow for.
bool PhysicsWorld::EnsureShape(Collider& c) {
    Vector3 scale = AbsScale(c.transform()->lossyScale());
    if (c.shape_ && c.builtKey_ == c.shapeKey() && c.builtScale_ == scale && c.builtHull_ == c.asHull_)
        return false;
    c.shape_.reset();
    Vector3 offset;
    c.shape_ = c.BuildShape(scale, offset);
    c.offset_ = offset;
    c.builtKey_ = c.shapeKey();
    c.builtScale_ = scale;
    c.builtHull_ = c.asHull_;
    return true;
}

// A non-finite pose is skipped and the last good one stays. The box is refreshed here so that a
// query made before the next step finds the object in its new place.
void PhysicsWorld::PlaceOwnObject(Collider& c) {
    if (!c.object_) return;
    const Transform* t = c.transform();
    Quaternion r = t->rotation();
    Vector3 p = t->position() + r * c.offset_;
    if (!IsFinite(p) || !IsFinite(r)) return;
    c.object_->setWorldTransform(ToBt(r, p));
    c.object_->setInterpolationWorldTransform(c.object_->getWorldTransform());
    if (c.inWorld_) world_->updateSingleAabb(c.object_.get());
}

void PhysicsWorld::AddOwnObject(Collider& c, Rigidbody* movingWith) {
    // No shape means no object; the collider stays registered and is tried again in later
    // structure passes.
    EnsureShape(c);
    if (!c.shape_) return;
    bool character = dynamic_cast<CharacterController*>(&c) != nullptr;
    c.object_ = std::make_unique<btCollisionObject>();
    c.object_->setCollisionShape(c.shape_.get());
    c.handle_->collider = &c;
    // A character moves itself, so its handle carries no body, and PairAllowed relies on
    // isCharacter instead.
    c.handle_->body = character ? nullptr : movingWith;
    c.handle_->isBodyCompound = false;
    c.handle_->isCharacter = character;
    int flags = 0;
    // Overlaps are still detected, but Bullet does not push anything apart.
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (movingWith || character)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    else
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    c.object_->setCollisionFlags(flags);
    c.object_->setUserPointer(c.handle_.get());
    // Bullet skips pairs in which both sides are inactive. Keeping this object active means
    // contacts with a sleeping body are still looked at.
    c.object_->forceActivationState(DISABLE_DEACTIVATION);
    // Placed before insertion, so the broad phase starts with the right box instead of one at the
    // origin.
    PlaceOwnObject(c);
    world_->addCollisionObject(c.object_.get(), btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
    c.inWorld_ = true;
    c.builtTrigger_ = c.isTrigger;
    c.seenLayer_ = c.gameObject()->layer();
    c.seenVersion_ = c.transform()->version();
}

// The handle belongs to the collider and outlives the object, so its links are cleared for the
// next AddOwnObject to fill.
void PhysicsWorld::RemoveOwnObject(Collider& c) {
    if (!c.object_) return;
    if (c.inWorld_) {
        world_->removeCollisionObject(c.object_.get());
        // Sleeping bodies resting on a removed collider must notice it is gone.
        for (Rigidbody* b : bodies_)
            if (b->body_ && b->inWorld_) b->body_->activate(true);
    }
    c.inWorld_ = false;
    c.object_.reset();
    c.handle_->collider = nullptr;
    c.handle_->body = nullptr;
}

void PhysicsWorld::RefreshPairs(btCollisionObject* object) {
    if (!object || !object->getBroadphaseHandle()) return;
    // Re-adding makes the broad phase pair the object again under the current rules.
    short group = object->getBroadphaseHandle()->m_collisionFilterGroup;
    int mask = object->getBroadphaseHandle()->m_collisionFilterMask;
    // Rigid bodies are held in extra lists of the dynamics world, so they need the rigid-body
    // versions of remove and add.
    if (auto* rb = btRigidBody::upcast(object)) {
        world_->removeRigidBody(rb);
        world_->addRigidBody(rb, group, mask);
    } else {
        world_->removeCollisionObject(object);
        world_->addCollisionObject(object, group, mask);
    }
}

// Callers take the body out of the world first. Finds each child's pose relative to the body, then
// leaves filling the compound and weighing it to UpdateMassProperties.
void PhysicsWorld::RebuildCompound(Rigidbody& b) {
    const Transform* bt = b.transform();
    Quaternion rb = bt->rotation();
    Quaternion inv = Quaternion::Inverse(rb);
    Vector3 pb = bt->position();
    for (Collider* c : b.children_) {
        // A collider that cannot be dynamic in its own form is built as a hull instead. The flag
        // is set before EnsureShape, which compares it to decide on a rebuild.
        c->asHull_ = !c->canBeDynamic();
        EnsureShape(*c);
        const Transform* ct = c->transform();
        // For a body at (10, 0, 0) and a child at (12, 0, 0), both unrotated, the child's local
        // position is (2, 0, 0) plus its shape offset.
        c->bodyLocalRot_ = inv * ct->rotation();
        c->bodyLocalPos_ = inv * (ct->position() - pb) + c->bodyLocalRot_ * c->offset_;
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children_.size()));
    b.compound_.swap(compound);  // the old compound dies after the body lets go of it below
    b.body_->setCollisionShape(b.compound_.get());
    compound.reset();
    b.structureDirty_ = false;
    b.builtScale_ = bt->lossyScale();
    // The new compound is still empty, and the differing child count makes this call add the
    // shapes.
    UpdateMassProperties(b, false);
}

// Computes centre of mass, child frames, mass and inertia together, since each depends on the one
// before. With keepOrigin the body stays where Bullet has it, for changes during its life; without
// it the body is snapped to its transform.
void PhysicsWorld::UpdateMassProperties(Rigidbody& b, bool keepOrigin) {
    if (!b.body_) return;
    btRigidBody& rb = *b.body_;
    Vector3 oldCom = b.comLocal_;
    // Centre of mass: the set one, else the volume-weighted centre of the solid colliders.
    float totalVolume = 0.0f;
    // Volumes of 1 at x = 0 and 3 at x = 4 give a weighted sum of 12 over 4, so the centre lies at
    // x = 3. A child without a shape weighs nothing.
    Vector3 weighted;
    std::vector<float> volumes;
    for (Collider* c : b.children_) {
        float v = c->shape_ ? std::max(0.0f, c->volume(c->builtScale_)) : 0.0f;
        volumes.push_back(v);
        totalVolume += v;
        weighted += c->bodyLocalPos_ * v;
    }
    if (b.comExplicit_)
        b.comLocal_ = Vector3::Scale(b.comSetting_, b.transform()->lossyScale());
    else if (totalVolume > 0.0f)
        b.comLocal_ = weighted / totalVolume;
    else
        b.comLocal_ = Vector3::zero();

    // Rebuild the children's frames about the centre of mass.
    btCompoundShape& cs = *b.compound_;
    // Equal counts mean the same shapes are in place and just their frames need moving. Otherwise
    // the compound is emptied from the end, since Bullet fills a gap with the last child and would
    // reorder the rest.
    bool fresh = cs.getNumChildShapes() != static_cast<int>(b.children_.size());
    if (fresh)
        while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    for (size_t i = 0; i < b.children_.size(); ++i) {
        Collider* c = b.children_[i];
        // Resolve and SyncColliders depend on this index matching the position in the compound.
        c->childIndex_ = static_cast<int>(i);
        btTransform local = ToBt(c->bodyLocalRot_, c->bodyLocalPos_ - b.comLocal_);
        if (fresh)
            cs.addChildShape(local, c->shape_.get());
        else
            cs.updateChildTransform(static_cast<int>(i), local, i + 1 == b.children_.size());
    }
    cs.recalculateLocalAabb();

    // Guards like SafeMass but leaves the component's own value alone.
    float m = b.mass > 0.0f && std::isfinite(b.mass) ? b.mass : 1e-7f;
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    // With no volume to share out, the division below would be by zero, so a uniform tensor of a
    // tenth of the mass is used.
    if (b.children_.empty() || totalVolume <= 0.0f) {
        float i = 0.1f * m;
        inertia = btMatrix3x3(i, 0, 0, 0, i, 0, 0, 0, i);
    } else {
        for (size_t i = 0; i < b.children_.size(); ++i) {
            Collider* c = b.children_[i];
            if (!c->shape_) continue;
            // Mass is split by volume: a body of mass 8 with volumes 1 and 3 gives its children 2
            // and 6.
            float cm = m * volumes[i] / totalVolume;
            btVector3 li(0, 0, 0);
            c->shape_->calculateLocalInertia(cm, li);
            // The shape's inertia is given about its own axes; this turns it into the body's axes.
            btMatrix3x3 r(ToBt(c->bodyLocalRot_));
            btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
            inertia += r * diag * r.transpose();
            // Parallel axis theorem: a child of mass 2 at (3, 0, 0) from the centre adds nothing
            // about x and 18 about both y and z.
            btVector3 d = ToBt(c->bodyLocalPos_ - b.comLocal_);
            btScalar dd = d.dot(d);
            inertia += btMatrix3x3(cm * (dd - d.x() * d.x()), -cm * d.x() * d.y(), -cm * d.x() * d.z(),
                                   -cm * d.y() * d.x(), cm * (dd - d.y() * d.y()), -cm * d.y() * d.z(),
                                   -cm * d.z() * d.x(), -cm * d.z() * d.y(), cm * (dd - d.z() * d.z()));
        }
    }
    // Bullet reads a zero inertia component as one that cannot be turned, so a small floor keeps
    // thin shapes able to spin. Just the diagonal of the tensor is passed on.
    float floor = 1e-6f * m;
    b.inertia_ = Vector3(std::max(inertia[0][0], floor), std::max(inertia[1][1], floor),
                         std::max(inertia[2][2], floor));
    // Bullet expects zero mass for a body that forces must not move.
    if (b.isKinematic)
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
    else
        rb.setMassProps(m, ToBt(b.inertia_));
    // setMassProps changes the local values; the world-space tensor has to be refreshed
    // separately.
    rb.updateInertiaTensor();
    b.appliedMass_ = b.mass;

    if (keepOrigin) {
        // Keep the transform where it is: move the Bullet frame with the centre of mass.
        btTransform t = rb.getWorldTransform();
        btVector3 shift = t.getBasis() * ToBt(b.comLocal_ - oldCom);
        t.setOrigin(t.getOrigin() + shift);
        rb.setWorldTransform(t);
        rb.setInterpolationWorldTransform(t);
        // Velocity belongs to the centre of mass, so a shifted centre needs the speed of its new
        // spot. A spin of (0, 0, 2) and a shift of (1, 0, 0) add (0, 2, 0).
        rb.setLinearVelocity(rb.getLinearVelocity() + rb.getAngularVelocity().cross(shift));
    } else {
        rb.setWorldTransform(BodyFrameFromTransform(b));
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
    }
    if (b.inWorld_) world_->updateSingleAabb(&rb);
}

// ---- syncing --------------------------------------------------------------------------------

void PhysicsWorld::SyncStructure() {
    // Plans first, then detaches, then builds, because a shape may be freed only once no Bullet
    // object holds it. The flag is cleared at the start, so a change raised during the pass is not
    // lost.
    dirty_ = false;
    std::unordered_map<Rigidbody*, std::vector<Collider*>> children;
    std::vector<Collider*> ownStale;
    for (Rigidbody* b : bodies_) {
        b->attached_.clear();
        b->wheels_.clear();
        b->depth_ = Depth(b->transform());
    }
    std::vector<std::pair<Collider*, Rigidbody*>> wanted;
    wanted.reserve(colliders_.size());
    for (Collider* c : colliders_) {
        Rigidbody* desired = nullptr;
        if (!dynamic_cast<CharacterController*>(c)) {
            // The search starts at the collider's own object and stops at the nearest registered
            // body; unregistered ones are passed over. Characters skip it and belong to no body.
            for (const Transform* t = c->transform(); t; t = t->parent()) {
                Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>();
                if (rb && rb->registered_) {
                    desired = rb;
                    break;
                }
            }
        }
        wanted.emplace_back(c, desired);
        Role role = RoleOf(*c, desired);
        // attached_ also takes in triggers and wheels, while children_ holds just the solid parts
        // of the compound.
        if (desired) desired->attached_.push_back(c);
        if (role == Role::Child) {
            children[desired].push_back(c);
        } else if (role == Role::Own) {
            Rigidbody* movingWith = dynamic_cast<CharacterController*>(c) ? nullptr : desired;
            Vector3 scale = AbsScale(c->transform()->lossyScale());
            bool stale = !c->object_ || c->handle_->body != movingWith || c->builtTrigger_ != c->isTrigger ||
                         c->builtKey_ != c->shapeKey() || c->builtScale_ != scale;
            if (stale) ownStale.push_back(c);
        }
    }
    // Bodies whose compound changes let go of it first, so no shape is rebuilt under Bullet's feet.
    std::vector<Rigidbody*> rebuild;
    for (Rigidbody* b : bodies_) {
        // Indexing the map gives a body without colliders an empty list, so one that lost its last
        // child still shows a difference. The comparison is sensitive to order, as child indices
        // are.
        auto& want = children[b];
        bool stale =
            b->structureDirty_ || want != b->children_ || !(b->builtScale_ == b->transform()->lossyScale());
        if (!stale)
            for (Collider* c : want)
                if (c->builtKey_ != c->shapeKey() ||
                    c->builtScale_ != AbsScale(c->transform()->lossyScale()) ||
                    c->builtHull_ != !c->canBeDynamic())
                    stale = true;
        if (stale) rebuild.push_back(b);
    }
    for (Rigidbody* b : rebuild) {
        RemoveBodyFromWorld(*b);
        // The swap leaves the old compound in the local pointer, which frees it at the end of the
        // loop body, after the Bullet body has been given the new one.
        auto empty = std::make_unique<btCompoundShape>();
        b->compound_.swap(empty);
        b->body_->setCollisionShape(b->compound_.get());
        b->children_.clear();
    }
    // These shapes are rebuilt in AddOwnObject further down, so their objects must go now.
    for (Collider* c : ownStale) RemoveOwnObject(*c);
    // A collider that became a compound child no longer has an object of its own.
    for (auto& [c, desired] : wanted)
        if (RoleOf(*c, desired) == Role::Child && c->object_) RemoveOwnObject(*c);

    // Set before anything is built, as later steps read body_. Compound children get their index
    // from UpdateMassProperties instead.
    for (auto& [c, desired] : wanted) {
        c->body_ = desired;
        if (RoleOf(*c, desired) != Role::Child) c->childIndex_ = -1;
    }
    for (Rigidbody* b : rebuild) {
        b->children_ = children[b];
        RebuildCompound(*b);
        AddBodyToWorld(*b);
    }
    for (Collider* c : ownStale) {
        Rigidbody* movingWith = dynamic_cast<CharacterController*>(c) ? nullptr : c->body_;
        // An object of its own is static or moved by hand, so it can keep a shape that a dynamic
        // body could not use.
        c->asHull_ = false;
        AddOwnObject(*c, movingWith);
    }
    // Has to follow the loop that sets body_. Rebuilt bodies were therefore added with an empty
    // wheel list, which is why the sleep setting is applied again below.
    for (WheelCollider* w : wheels_)
        if (w->body_) w->body_->wheels_.push_back(w);
    for (Rigidbody* b : bodies_) {
        bool awake = b->isKinematic || b->neverSleep || !b->wheels_.empty();
        if (b->inWorld_ && awake) b->body_->forceActivationState(DISABLE_DEACTIVATION);
    }
    // Moving a parent's transform moves its children, so WriteBack must write parents first for a
    // child body's pose to stick. Equal depths keep their order.
    std::stable_sort(bodies_.begin(), bodies_.end(),
                     [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
}

// Brings mass data up to date between steps. During a step it does nothing, so the solver's values
// are not changed under it.
void PhysicsWorld::RefreshMass(Rigidbody& b) {
    if (!b.body_ || stepping_) return;
    SafeMass(b);
    if (b.mass != b.appliedMass_) UpdateMassProperties(b, true);
}

// Compares the component's public settings with the copies last applied and passes on the
// differences, so plain field writes take effect at the next sync.
void PhysicsWorld::ApplyBodySettings(Rigidbody& b) {
    btRigidBody& rb = *b.body_;
    SafeMass(b);
    // The kinematic state is fixed on insertion, so a switch needs removal and re-adding. That
    // also invalidates the applied gravity, which is set again below.
    if (b.isKinematic != b.addedKinematic_) {
        RemoveBodyFromWorld(b);
        AddBodyToWorld(b);
    }
    if (b.mass != b.appliedMass_) UpdateMassProperties(b, true);
    if (b.constraints != b.appliedConstraints_) {
        int k = b.constraints;
        // A factor of 0 cancels motion along that axis: FreezePositionY alone gives (1, 0, 1).
        rb.setLinearFactor(btVector3((k & FreezePositionX) ? 0 : 1, (k & FreezePositionY) ? 0 : 1,
                                     (k & FreezePositionZ) ? 0 : 1));
        rb.setAngularFactor(btVector3((k & FreezeRotationX) ? 0 : 1, (k & FreezeRotationY) ? 0 : 1,
                                      (k & FreezeRotationZ) ? 0 : 1));
        b.appliedConstraints_ = k;
    }
    if (b.useGravity != b.appliedGravity_ || !(b.appliedGravityValue_ == gravity_)) {
        rb.setGravity(b.useGravity ? ToBt(gravity_) : btVector3(0, 0, 0));
        b.appliedGravity_ = b.useGravity;
        b.appliedGravityValue_ = gravity_;
    }
    // Written as negated comparisons so that NaN becomes zero along with negative values.
    if (!(b.drag >= 0.0f)) b.drag = 0.0f;
    if (!(b.angularDrag >= 0.0f)) b.angularDrag = 0.0f;
    if (!(b.maxAngularVelocity >= 0.0f)) b.maxAngularVelocity = 0.0f;
    bool awake = b.isKinematic || b.neverSleep || !b.wheels_.empty();
    if (awake && rb.getActivationState() != DISABLE_DEACTIVATION)
        rb.forceActivationState(DISABLE_DEACTIVATION);
    // Lets the body sleep again once nothing needs it awake, for example after its last wheel is
    // gone.
    if (!awake && rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    int layer = b.gameObject()->layer();
    if (layer != b.seenLayer_) {
        b.seenLayer_ = layer;
        RefreshPairs(&rb);
    }
}

// Sync passes a dt of 0: poses are taken over, but no velocity is derived and queued moves wait
// for the fixed step.
void PhysicsWorld::SyncBodies(float dt) {
    for (Rigidbody* b : bodies_) {
        if (!b->body_) continue;
        if (b->comExplicitDirty_) {
            b->comExplicitDirty_ = false;
            UpdateMassProperties(*b, true);
        }
        ApplyBodySettings(*b);
        btRigidBody& rb = *b->body_;
        const Transform* t = b->transform();
        if (t->version() != b->seenVersion_) {
            // Moved by hand: a teleport. Velocities are kept.
            if (!(b->builtScale_ == t->lossyScale())) {
                b->structureDirty_ = true;
                dirty_ = true;
            }
            btTransform target = BodyFrameFromTransform(*b);
            if (!IsFinite(t->position()) || !IsFinite(t->rotation())) {
                Log::Error("Rigidbody on '" + b->name() + "': non-finite pose ignored");
            } else if (b->isKinematic && dt > 0.0f) {
                // Gives contacts the speed of the move, so the body pushes what it meets: 0.1
                // units in a 0.02 step is 5 units per second. The interpolation transform keeps
                // the old pose, from which Bullet derives kinematic motion.
                rb.setLinearVelocity((target.getOrigin() - rb.getWorldTransform().getOrigin()) / dt);
                rb.setWorldTransform(target);
            } else {
                rb.setWorldTransform(target);
                // Setting both transforms hides the jump from Bullet, and waking the body makes it
                // react to its new surroundings.
                rb.setInterpolationWorldTransform(target);
                rb.activate(true);
            }
            if (b->inWorld_) world_->updateSingleAabb(&rb);
            // Recorded even for a rejected pose, so the error is logged once per change and not at
            // each sync.
            b->seenVersion_ = t->version();
        } else if (b->isKinematic && !b->hasMovePosition_ && !b->hasMoveRotation_) {
            // An idle kinematic body would otherwise keep the speed of its last move and go on
            // pushing things.
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        }
        if (dt > 0.0f && (b->hasMovePosition_ || b->hasMoveRotation_)) {
            btTransform cur = rb.getWorldTransform();
            Quaternion rot = b->hasMoveRotation_ ? b->moveRotation_ : FromBt(cur.getRotation());
            // Recovers the transform's position from the centre-of-mass frame. When just a
            // rotation is queued, the body then turns about its transform and not about its centre
            // of mass.
            Vector3 origin = FromBt(cur.getOrigin()) - FromBt(cur.getRotation()) * b->comLocal_;
            Vector3 pos = b->hasMovePosition_ ? b->movePosition_ : origin;
            btTransform target = ToBt(rot, pos + rot * b->comLocal_);
            if (b->isKinematic) {
                rb.setLinearVelocity((target.getOrigin() - cur.getOrigin()) / dt);
                btQuaternion dq = target.getRotation() * cur.getRotation().inverse();
                // The angle is the short way round, but the axis may belong to the long way, which
                // a negative w shows; flipping it makes the two agree. A quarter turn, 1.571
                // radians, in 0.02 seconds gives about 78.5 radians per second.
                btScalar angle = dq.getAngleShortestPath();
                btVector3 axis = dq.getAxis();
                if (dq.getW() < 0) axis = -axis;
                rb.setAngularVelocity(angle > 1e-7f ? axis * (angle / dt) : btVector3(0, 0, 0));
            } else {
                // A dynamic body is moved as a teleport and keeps its velocity. The queued flags
                // stay set until WriteBack, which needs them.
                rb.setInterpolationWorldTransform(target);
                rb.activate(true);
            }
            rb.setWorldTransform(target);
            if (b->inWorld_) world_->updateSingleAabb(&rb);
        }
    }
}

void PhysicsWorld::SyncColliders() {
    for (Collider* c : colliders_) {
        const Transform* t = c->transform();
        // Needs a structural change, so it is just flagged here and done by the SyncStructure call
        // that follows in Sync and FixedStep.
        if (c->builtKey_ != c->shapeKey() || c->builtTrigger_ != c->isTrigger) {
            if (c->hasBodyShape() || dynamic_cast<CharacterController*>(c)) dirty_ = true;
        }
        uint64_t v = t->version();
        if (v == c->seenVersion_) continue;
        c->seenVersion_ = v;
        if (c->object_) {
            // A new scale needs a new shape, while a plain move just needs placing.
            if (!(c->builtScale_ == AbsScale(t->lossyScale())))
                dirty_ = true;
            else
                PlaceOwnObject(*c);
        } else if (c->body_ && c->childIndex_ >= 0 && c->body_->compound_) {
            Rigidbody& b = *c->body_;
            if (!(c->builtScale_ == AbsScale(t->lossyScale()))) {
                dirty_ = true;
                continue;
            }
            const Transform* bt = b.transform();
            // A child's version also changes when its body moves, so the pose relative to the body
            // is worked out to see whether the child itself shifted.
            Quaternion inv = Quaternion::Inverse(bt->rotation());
            Quaternion lr = inv * t->rotation();
            Vector3 lp = inv * (t->position() - bt->position()) + lr * c->offset_;
            // Ignores rounding noise: 1e-10 squared is a distance of 1e-5. The absolute value is
            // needed because a quaternion and its negative are the same rotation.
            if ((lp - c->bodyLocalPos_).sqrMagnitude() > 1e-10f ||
                std::fabs(Quaternion::Dot(lr, c->bodyLocalRot_)) < 0.999999f) {
                c->bodyLocalPos_ = lp;
                c->bodyLocalRot_ = lr;
                b.compound_->updateChildTransform(c->childIndex_, ToBt(lr, lp - b.comLocal_), true);
                if (b.inWorld_) world_->updateSingleAabb(b.body_.get());
            }
        }
    }
    // A separate pass, since a layer can change without the transform moving and the loop above
    // leaves early for unmoved colliders. Compound children are left out because their body's
    // layer decides.
    for (Collider* c : colliders_) {
        if (!c->object_ || !c->inWorld_) continue;
        int layer = c->gameObject()->layer();
        if (layer != c->seenLayer_) {
            c->seenLayer_ = layer;
            RefreshPairs(c->object_.get());
        }
    }
}

void PhysicsWorld::SyncJoints() {
    for (Joint* j : joints_) {
        if (j->broken_) continue;
        Rigidbody* a = j->GetComponent<Rigidbody>();
        // An unregistered body has no usable Bullet object, so it counts as absent. Without a
        // first body there is no joint; without a second the joint is tied to the world.
        if (a && !a->registered_) a = nullptr;
        Rigidbody* b = j->connectedBody.get();
        if (b && !b->registered_) b = nullptr;
        if (j->constraint_ &&
            (j->builtBody_ != a || j->builtConnected_ != b || j->builtCollision_ != j->enableCollision))
            DropJoint(*j);
        if (!j->constraint_ && a && a != b) BuildJoint(*j);
        // Repeated each step, so edits to the joint's settings reach the constraint without a
        // rebuild.
        if (j->constraint_) j->Configure(*j->constraint_);
    }
}

// The second structure pass handles what SyncBodies and SyncColliders flagged on the way, such as
// a changed scale. Joints are left out because queries do not look at them. In mid-step the call
// returns, as the world must not change then.
void PhysicsWorld::Sync() {
    if (stepping_) return;
    if (dirty_) SyncStructure();
    SyncBodies(0.0f);
    SyncColliders();
    if (dirty_) SyncStructure();
}

// ---- the fixed step -----------------------------------------------------------------------

void PhysicsWorld::FixedStep(float dt) {
    // Zero, negative and NaN steps are dropped, which also protects the divisions by dt.
    if (!(dt > 0.0f)) return;
    if (dirty_) SyncStructure();
    SyncBodies(dt);
    SyncColliders();
    if (dirty_) SyncStructure();
    // Follows the structure pass because joint frames are measured from the centre of mass, which
    // that pass may move.
    SyncJoints();
    stepping_ = true;
    WheelSolver::Step(*this, dt);
    // Taken after the wheels have acted and before the solver changes it.
    for (Rigidbody* b : bodies_)
        if (b->body_) b->preStepVelocity_ = FromBt(b->body_->getLinearVelocity());
    // Bullet fills feedback in just for constraints it solves. Clearing it keeps a sleeping joint
    // from breaking on an old load.
    for (Joint* j : joints_)
        if (j->feedback_) *j->feedback_ = btJointFeedback();
    // Zero substeps makes Bullet advance by exactly dt in one go, without its own time
    // accumulator.
    world_->stepSimulation(dt, 0, dt);

    // Our own drag laws (Bullet's damping is off), then the spin limit.
    for (Rigidbody* b : bodies_) {
        if (!b->body_ || !b->inWorld_ || b->isKinematic) continue;
        btRigidBody& rb = *b->body_;
        if (!rb.isActive()) continue;
        // A drag of 2 with dt 0.02 leaves 0.96 of the speed. The clamp at zero stops a very high
        // drag from reversing the motion.
        btVector3 v = rb.getLinearVelocity() * std::max(0.0f, 1.0f - b->drag * dt);
        btVector3 w = rb.getAngularVelocity() * std::max(0.0f, 1.0f - b->angularDrag * dt);
        btScalar len = w.length();
        // Scales the whole vector, so the axis of spin is kept while its speed drops to the limit.
        if (len > b->maxAngularVelocity && len > 0.0f) w *= b->maxAngularVelocity / len;
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
    }
    WriteBack();
    CheckJointBreaks();
    // Contacts are collected while stepping_ still holds the world fixed. Report comes after the
    // flag drops, so code that runs inside it can sync and query again.
    tracker_.Collect(*dispatcher_, *this);
    stepping_ = false;
    tracker_.Report();
}

void PhysicsWorld::WriteBack() {
    for (Rigidbody* b : bodies_) {
        if (!b->body_ || !b->inWorld_) continue;
        btRigidBody& rb = *b->body_;
        // Queued moves are used up here. The flag is kept locally because a moved body must be
        // written back even if it is kinematic or asleep.
        bool moved = b->hasMovePosition_ || b->hasMoveRotation_;
        b->hasMovePosition_ = b->hasMoveRotation_ = false;
        if (b->isKinematic && !moved) continue;
        // Leaving sleeping bodies alone keeps their transform version steady, so later syncs have
        // nothing to do for them.
        if (!b->isKinematic && !rb.isActive() && !moved) continue;
        const btTransform& t = rb.getWorldTransform();
        Quaternion r = FromBt(t.getRotation());
        // Undoes BodyFrameFromTransform: an origin of (10, 1, 0) with a local centre of (0, 1, 0)
        // and no rotation gives back (10, 0, 0).
        Vector3 p = FromBt(t.getOrigin()) - r * b->comLocal_;
        // Stops a solver blow-up from spreading into the transforms. The body restarts at rest
        // from the last pose its transform held.
        if (!IsFinite(p) || !IsFinite(r)) {
            Log::Error("Rigidbody on '" + b->name() +
                       "': the step gave a non-finite pose; body reset to its transform");
            rb.setWorldTransform(BodyFrameFromTransform(*b));
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        b->transform()->SetPositionAndRotation(p, r);
    }
    // Triggers ride along with their bodies.
    for (Collider* c : colliders_)
        if (c->object_ && c->handle_->body) PlaceOwnObject(*c);
    // Done after the last write, because writing a parent also changes its children's versions.
    // Without it the next sync would take the step's own results for teleports.
    for (Rigidbody* b : bodies_) b->seenVersion_ = b->transform()->version();
    for (Collider* c : colliders_) c->seenVersion_ = c->transform()->version();
}

// ---- joints -------------------------------------------------------------------------------

void PhysicsWorld::BuildJoint(Joint& j) {
    Rigidbody* a = j.GetComponent<Rigidbody>();
    Rigidbody* b = j.connectedBody.get();
    if (b && !b->registered_) b = nullptr;
    if (!a || !a->body_) return;
    const Transform* ta = a->transform();
    Vector3 axis = j.axis, secondary = j.secondaryAxisValue();
    // The joint frame is built in the first body's local space, so world axes are converted first.
    if (j.axesInWorldSpace()) {
        axis = ta->InverseTransformDirection(axis);
        secondary = ta->InverseTransformDirection(secondary);
    }
    Vector3 x = axis.normalized();
    if (x == Vector3::zero()) x = Vector3::right();
    // Removes the part of the secondary axis that runs along x: with x = (1, 0, 0), a secondary of
    // (1, 1, 0) becomes (0, 1, 0). If nothing is left, a world axis not close to x takes its
    // place.
    Vector3 y = (secondary - x * Vector3::Dot(secondary, x)).normalized();
    if (y == Vector3::zero()) {
        Vector3 other = std::fabs(x.y) < 0.9f ? Vector3::up() : Vector3::forward();
        y = (other - x * Vector3::Dot(other, x)).normalized();
    }
    Vector3 z = Vector3::Cross(x, y);
    // Bullet's constructor takes rows, so the three axes are laid out here as columns.
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    Vector3 anchorLocal = Vector3::Scale(j.anchor, ta->lossyScale());
    // Constraint frames are measured from the centre of mass, hence the subtraction after scaling
    // the anchor.
    btTransform frameA(basis, ToBt(anchorLocal - a->comLocal_));
    btTransform world = a->body_->getWorldTransform() * frameA;

    // With no second body the joint hangs on Bullet's shared fixed body, so its frame is in world
    // space.
    btRigidBody* rbB = b ? b->body_.get() : &btTypedConstraint::getFixedBody();
    btTransform bodyB = b ? rbB->getWorldTransform() : btTransform::getIdentity();
    // Both frames start at the same world pose, so the joint is at rest as built. An explicit
    // anchor below replaces just the origin and keeps this orientation.
    btTransform frameB = bodyB.inverse() * world;
    // The result is written back to the component, in the second body's local space or in world
    // space without one.
    if (j.autoConfigureConnectedAnchor) {
        Vector3 wp = FromBt(world.getOrigin());
        j.connectedAnchor = b ? b->transform()->InverseTransformPoint(wp) : wp;
    } else if (b) {
        frameB.setOrigin(
            ToBt(Vector3::Scale(j.connectedAnchor, b->transform()->lossyScale()) - b->comLocal_));
    } else {
        frameB.setOrigin(ToBt(j.connectedAnchor));
    }
    j.constraint_ = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body_, *rbB, frameA, frameB, RO_XYZ);
    j.feedback_ = std::make_unique<btJointFeedback>();
    j.constraint_->setJointFeedback(j.feedback_.get());
    j.constraint_->enableFeedback(true);
    j.Configure(*j.constraint_);
    // Bullet's second argument turns collision between the linked bodies off, the opposite of
    // enableCollision.
    world_->addConstraint(j.constraint_.get(), !j.enableCollision);
    a->body_->activate(true);
    if (b) b->body_->activate(true);
    // SyncJoints compares these with the current values to tell when a rebuild is due.
    j.builtBody_ = a;
    j.builtConnected_ = b;
    j.builtCollision_ = j.enableCollision;
}

// The constraint leaves the world before it is freed, and both bodies are woken so that they react
// to the lost support. Also works on a joint that was not built.
void PhysicsWorld::DropJoint(Joint& j) {
    if (j.constraint_ && world_) world_->removeConstraint(j.constraint_.get());
    if (j.builtBody_ && j.builtBody_->body_) j.builtBody_->body_->activate(true);
    if (j.builtConnected_ && j.builtConnected_->body_) j.builtConnected_->body_->activate(true);
    j.constraint_.reset();
    j.feedback_.reset();
    j.builtBody_ = nullptr;
    j.builtConnected_ = nullptr;
}

void PhysicsWorld::CheckJointBreaks() {
    // Collected first and dropped afterwards, so joints_ is not changed while being walked. A load
    // exactly at the limit still holds.
    std::vector<Joint*> broken;
    for (Joint* j : joints_) {
        if (!j->feedback_) continue;
        float force = j->feedback_->m_appliedForceBodyA.length();
        float torque = j->feedback_->m_appliedTorqueBodyA.length();
        if (force > j->breakForce || torque > j->breakTorque) broken.push_back(j);
    }
    for (Joint* j : broken) {
        DropJoint(*j);
        // Keeps SyncJoints from building the constraint again while the component still exists.
        j->broken_ = true;
        Object::Destroy(j);
    }
}

void PhysicsWorld::Forget(Collider* c) {
    tracker_.Forget(c);
}

}  // namespace engine

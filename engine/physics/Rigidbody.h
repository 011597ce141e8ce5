#pragma once
// A simulated body. Its shape is the compound of the colliders on its object and children;
// it rotates about its centre of mass, which may be set in local space at any time.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

class btRigidBody;
class btCompoundShape;

namespace engine {

class Collider;
class WheelCollider;
class PhysicsWorld;
struct PhysicsHandle;

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };
enum class RigidbodyInterpolation { None = 0, Interpolate = 1, Extrapolate = 2 };
enum class CollisionDetectionMode {
    Discrete = 0,
    Continuous = 1,
    ContinuousDynamic = 2,
    ContinuousSpeculative = 3
};

// Frozen axes (world axes), combinable.
enum RigidbodyConstraints : int {
    RigidbodyConstraintsNone = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

class Rigidbody : public Component {
    ENGINE_COMPONENT(Rigidbody)
public:
    Rigidbody();
    ~Rigidbody() override;

    // Settings, read at every physics step (bad values are clamped there with a warning).
    float mass = 1.0f;
    float drag = 0.0f;
    // Our own law, any value from 0 up: w <- w * max(0, 1 - angularDrag * dt).
    float angularDrag = 0.05f;
    float maxAngularVelocity = 7.0f;
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = RigidbodyConstraintsNone;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    ENGINE_FIELDS(mass, drag, angularDrag, maxAngularVelocity, useGravity, isKinematic, constraints,
                  interpolation, collisionDetectionMode)

    // ---- state ----
    Vector3 velocity() const;
    void set_velocity(Vector3 v);
    Vector3 angularVelocity() const;  // rad/s, world
    void set_angularVelocity(Vector3 w);
    // Local space of the body's transform; automatic (from the colliders) until set.
    Vector3 centerOfMass() const;
    void set_centerOfMass(Vector3 local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;
    // Diagonal inertia about the centre of mass (from the colliders' shapes).
    Vector3 inertiaTensor() const;
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 GetPointVelocity(Vector3 worldPoint) const;
    Vector3 GetRelativePointVelocity(Vector3 localPoint) const;
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();
    // Bodies carrying wheel colliders never sleep; others may be kept awake too.
    bool neverSleep = false;

    // ---- forces (non-finite values are dropped with an error) ----
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // Moves a kinematic body smoothly at the next step; teleports a dynamic one there.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    // Wheel sub-stepping of this body (see WheelCollider::ConfigureVehicleSubsteps).
    float substepSpeedThreshold = 5.0f;
    int substepsBelow = 5;
    int substepsAbove = 5;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

private:
    friend class PhysicsWorld;
    friend class ContactTracker;
    friend class WheelSolver;
    friend class Joint;
    bool CheckFinite(Vector3 v, const char* what) const;
    void ApplyTorqueInternal(Vector3 torque, ForceMode mode);

    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<PhysicsHandle> handle_;
    std::vector<Collider*> children_;  // compound child order
    std::vector<Collider*> attached_;  // every collider resolved to this body (triggers too)
    std::vector<WheelCollider*> wheels_;
    bool registered_ = false;
    bool inWorld_ = false;
    bool addedKinematic_ = false;
    bool structureDirty_ = true;
    bool comExplicit_ = false;
    Vector3 comSetting_;  // local (scaled) space, when explicit
    Vector3 comLocal_;    // unscaled body frame: offset of the centre of mass from the origin
    Vector3 inertia_ = Vector3::one();
    float appliedMass_ = -1.0f;
    int appliedConstraints_ = -1;
    bool appliedGravity_ = false;
    Vector3 appliedGravityValue_;
    uint64_t seenVersion_ = 0;
    Vector3 builtScale_ = Vector3::one();
    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_ = Quaternion::identity();
    Vector3 preStepVelocity_;
    float warnedMass_ = 1.0f;
    int depth_ = 0;
    int seenLayer_ = -1;
    bool comExplicitDirty_ = false;
};

}  // namespace engine

/*
 * Turns each vehicle's wheels into forces on its rigid body. For each body it splits the mass
 * among the enabled wheels, casts a ray per wheel, and works out one suspension load for the whole
 * step. Tyre friction and wheel spin then run in smaller sub-steps against a predicted body
 * velocity, because Bullet's own velocity does not change while forces are only being accumulated.
 * The averaged tyre force goes to the body, the opposite force goes to movable ground, and the
 * results are written back to the wheels for their queries.
 */
#include "engine/physics/WheelSolver.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {

// Closest hit below a wheel, skipping its own body, triggers and layers the matrix rules out.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    WheelRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    const Rigidbody* owner = nullptr;
    const PhysicsWorld* world = nullptr;
    int layer = 0;
    int child = -1;
    // Replaces Bullet's group and mask test without calling the base, so the layer matrix decides.
    // Objects without a handle are ignored.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* h = obj ? static_cast<PhysicsHandle*>(obj->getUserPointer()) : nullptr;
        if (!h) return false;
        if (h->body == owner) return false;
        if (h->collider && h->collider->isTrigger) return false;
        return world->LayersCollide(layer, PhysicsWorld::LayerOf(*h));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet reports a compound's child index in m_triangleIndex. It is taken with each
        // accepted hit, so it ends up belonging to the closest one, ready for Resolve.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

struct WheelState {
    WheelCollider* wheel = nullptr;
    bool grounded = false;
    float r = 0.0f, inertia = 0.0f, load = 0.0f;
    Vector3 point, normal, fwd, side, app;
    Vector3 groundVelocity;
    btRigidBody* groundBody = nullptr;
    Collider* groundCollider = nullptr;
    Vector3 impulse;  // tyre force times time over the sub-steps
    float forwardSlip = 0.0f, sidewaysSlip = 0.0f;
};

// Writes the minimum back into the component, so the warning is not repeated each step. NaN fails
// the comparison and is clamped as well.
void ClampPositive(float& value, float minimum, const WheelCollider& w, const char* what) {
    if (value > 0.0f && std::isfinite(value)) return;
    Log::Warning("WheelCollider on '" + w.name() + "': " + what + " must be positive, clamped to " +
                 std::to_string(minimum));
    value = minimum;
}

void DropNonFinite(float& value, const WheelCollider& w, const char* what) {
    if (std::isfinite(value)) return;
    Log::Error("WheelCollider on '" + w.name() + "': non-finite " + what + " dropped");
    value = 0.0f;
}

// Brake torque opposes the spin and may stop the wheel, never turn it the other way.
float ApplyBrake(float before, float free, float stop) {
    if (stop <= 0.0f) return free;
    // `free` is the spin without the brake and `stop` the most spin the brake can remove in this
    // sub-step: with free 12 and stop 3 the result is 9, with free 2 it is 0.
    if (std::fabs(free) <= stop) return 0.0f;
    float out = free - (free > 0.0f ? stop : -stop);
    // If the other torques alone would reverse the wheel within the sub-step, it halts at zero
    // first; the brake may then hold it there in the next one.
    if (before != 0.0f && ((before > 0.0f) != (out > 0.0f))) return 0.0f;
    return out;
}

Vector3 Mul(const btMatrix3x3& m, Vector3 v) {
    return FromBt(m * ToBt(v));
}

}  // namespace

void WheelSolver::Step(PhysicsWorld& world, float dt) {
    for (Rigidbody* b : world.bodies_)
        if (!b->wheels_.empty() && b->body_ && b->inWorld_) StepBody(world, *b, dt);
}

void WheelSolver::SprungMasses(Rigidbody& body) {
    std::vector<WheelCollider*> wheels;
    for (WheelCollider* w : body.wheels_)
        if (w->isActiveAndEnabled()) wheels.push_back(w);
    if (wheels.empty()) return;
    const btTransform& t = body.body_->getWorldTransform();
    Quaternion inv = Quaternion::Inverse(FromBt(t.getRotation()));
    Vector3 com = FromBt(t.getOrigin());
    double n = static_cast<double>(wheels.size());
    double M = body.mass;
    std::vector<double> xs, zs;
    double sx = 0, sz = 0, sxx = 0, szz = 0, sxz = 0;
    for (WheelCollider* w : wheels) {
        // Wheel positions are taken relative to the centre of mass, which is the origin of
        // Bullet's body transform, and in the body's axes. The moments about x and z can then be
        // balanced directly.
        Vector3 p = inv * (w->transform()->TransformPoint(w->center) - com);
        xs.push_back(p.x);
        zs.push_back(p.z);
        sx += p.x;
        sz += p.z;
        sxx += p.x * p.x;
        szz += p.z * p.z;
        sxz += p.x * p.z;
    }
    // Least change from an even split that balances the weight and both tipping moments:
    // w_i = M/n + l0 + l1 x_i + l2 z_i with sum w = M, sum w x = 0, sum w z = 0.
    double a[3][3] = {{n, sx, sz}, {sx, sxx, sxz}, {sz, sxz, szz}};
    // The right side cancels the moments left by the even split M/n; the first row is zero because
    // the corrections must not change the total.
    double rhs[3] = {0, -M / n * sx, -M / n * sz};
    auto det3 = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    double l[3] = {0, 0, 0};
    double d = det3(a);
    // A near-zero determinant means the wheels do not span both axes, as with a single wheel or a
    // bicycle, and Cramer's rule below would divide by it.
    if (std::fabs(d) > 1e-9 * (1.0 + sxx * szz)) {
        for (int k = 0; k < 3; ++k) {
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m[i][j] = j == k ? rhs[i] : a[i][j];
            l[k] = det3(m) / d;
        }
    } else {
        // Wheels on one line: balance along the line only.
        double d2 = n * szz - sz * sz;
        if (std::fabs(d2) > 1e-9) {
            // Example: M = 900 with wheels at z = 1 and z = -2 gives sz = -1, szz = 5, d2 = 9, l0
            // = 50 and l2 = 100. The shares become 600 and 300, whose moments cancel. If d2 is
            // also near zero, the even split stands.
            l[0] = (0 * szz - sz * rhs[2]) / d2;
            l[2] = (n * rhs[2] - sz * 0) / d2;
        }
    }
    std::vector<double> w(wheels.size());
    double sum = 0;
    for (size_t i = 0; i < wheels.size(); ++i) {
        // A centre of mass outside the wheels' footprint yields a negative share, which a wheel
        // cannot carry. It becomes zero and the rest are rescaled to total M: 1200 and -200 for M
        // = 1000 end as 1000 and 0.
        w[i] = std::max(0.0, M / n + l[0] + l[1] * xs[i] + l[2] * zs[i]);
        sum += w[i];
    }
    for (size_t i = 0; i < wheels.size(); ++i)
        wheels[i]->sprungMass_ = static_cast<float>(sum > 0 ? w[i] * M / sum : M / n);
}

void WheelSolver::StepBody(PhysicsWorld& world, Rigidbody& body, float dt) {
    btRigidBody& rb = *body.body_;
    SprungMasses(body);
    const btTransform& frame = rb.getWorldTransform();
    Vector3 com = FromBt(frame.getOrigin());
    Vector3 v = FromBt(rb.getLinearVelocity());
    Vector3 w = FromBt(rb.getAngularVelocity());
    float mass = body.mass;
    float invMass = 1.0f / mass;
    btMatrix3x3 invInertia = rb.getInvInertiaTensorWorld();
    Vector3 gravity = body.useGravity ? world.gravity_ : Vector3::zero();
    float g = world.gravity_.magnitude();
    // Wheels of a kinematic body still spin, find ground and push on it, but the body itself
    // receives no force and its predicted velocity stays constant.
    bool simulate = !body.isKinematic;

    std::vector<WheelState> states;
    states.reserve(body.wheels_.size());
    int grounded = 0;
    for (WheelCollider* wc : body.wheels_) {
        if (!wc->isActiveAndEnabled()) continue;
        // These checks come before the values are used below, where the radius and mass feed the
        // wheel inertia that the spin update divides by.
        ClampPositive(wc->radius, 0.01f, *wc, "radius");
        ClampPositive(wc->suspensionDistance, 0.001f, *wc, "suspensionDistance");
        ClampPositive(wc->mass, 0.01f, *wc, "mass");
        DropNonFinite(wc->motorTorque, *wc, "motorTorque");
        DropNonFinite(wc->brakeTorque, *wc, "brakeTorque");
        DropNonFinite(wc->steerAngle, *wc, "steerAngle");
        DropNonFinite(wc->wheelDampingRate, *wc, "wheelDampingRate");
        DropNonFinite(wc->forceAppPointDistance, *wc, "forceAppPointDistance");

        WheelState s;
        s.wheel = wc;
        s.r = wc->radius;
        // Inertia of a solid disc: 20 kg at radius 0.5 gives 2.5.
        s.inertia = 0.5f * wc->mass * s.r * s.r;
        float d = wc->suspensionDistance;
        const Transform* t = wc->transform();
        Quaternion rot = t->rotation();
        Vector3 up = rot * Vector3::up();
        Vector3 origin = t->TransformPoint(wc->center);
        // The ray reaches the bottom of the tyre at full travel, so a miss means that even a fully
        // extended wheel is in the air.
        float length = d + s.r;
        btVector3 from = ToBt(origin), to = ToBt(origin - up * length);
        WheelRay ray(from, to);
        ray.owner = &body;
        ray.world = &world;
        ray.layer = wc->gameObject()->layer();
        world.dynamics().rayTest(from, to, ray);
        float extension = d;
        if (ray.hasHit()) {
            float dist = ray.m_closestHitFraction * length;
            s.grounded = true;
            ++grounded;
            s.point = FromBt(ray.m_hitPointWorld);
            s.normal = FromBt(ray.m_hitNormalWorld).normalized();
            // A hit on a surface's back side would otherwise make the load pull the body into the
            // ground.
            if (Vector3::Dot(s.normal, up) < 0.0f) s.normal = -s.normal;
            s.groundCollider = world.Resolve(ray.m_collisionObject, ray.child);
            if (const btRigidBody* other = btRigidBody::upcast(ray.m_collisionObject)) {
                s.groundVelocity =
                    FromBt(other->getVelocityInLocalPoint(ToBt(s.point) - other->getCenterOfMassPosition()));
                // Static and kinematic ground has zero inverse mass and takes no reaction, yet its
                // velocity above still counts, so a moving platform carries the wheel along.
                if (other->getInvMass() > 0.0f) s.groundBody = const_cast<btRigidBody*>(other);
            }
            // With travel 0.3, radius 0.5 and a hit at 0.6, extension is 0.1 and compression 0.2.
            // A target of 0.5 puts the neutral point at 0.15, so a 35000 spring adds 1750 N to the
            // wheel's share of the weight.
            extension = std::clamp(dist - s.r, 0.0f, d);
            float compression = d - extension;
            float target = std::clamp(wc->suspensionSpring.targetPosition, 0.0f, 1.0f) * d;
            Vector3 originVelocity = v + Vector3::Cross(w, origin - com) - s.groundVelocity;
            // Positive while the suspension closes, so the damper adds load on compression and
            // removes it on rebound.
            float rate = -Vector3::Dot(originVelocity, up);
            float spring = std::max(0.0f, wc->suspensionSpring.spring);
            float damper = std::max(0.0f, wc->suspensionSpring.damper);
            float load = wc->sprungMass_ * g + spring * (compression - target) + damper * rate;
            // Hard stop: past full compression this wheel's share of the body stops closing in.
            if (dist < s.r) load += wc->sprungMass_ * std::max(0.0f, rate) / dt;
            // The ground can only push; a fast rebound must not drag the body down.
            s.load = std::max(0.0f, load);
            Quaternion steer = rot * Quaternion::AngleAxis(wc->steerAngle, Vector3::up());
            s.fwd = Vector3::ProjectOnPlane(steer * Vector3::forward(), s.normal).normalized();
            // The steered direction has no projection when it is parallel to the normal, so the
            // unsteered one is tried.
            if (s.fwd == Vector3::zero())
                s.fwd = Vector3::ProjectOnPlane(rot * Vector3::forward(), s.normal).normalized();
            s.side = Vector3::Cross(s.normal, s.fwd);
            // Raising this point towards the centre of mass shortens the lever arm of the tyre
            // forces, and with it the roll and pitch they cause.
            s.app = s.point + up * wc->forceAppPointDistance;
        }
        wc->extension_ = extension;
        wc->simulated_ = true;
        states.push_back(s);
    }

    // Suspension: once per step along the ground normal.
    Vector3 linAcc = gravity, angAcc;
    Vector3 suspensionForce, suspensionTorque;
    for (WheelState& s : states) {
        if (!s.grounded) continue;
        Vector3 f = s.normal * s.load;
        suspensionForce += f;
        suspensionTorque += Vector3::Cross(s.app - com, f);
        if (simulate) rb.applyForce(ToBt(f), ToBt(s.app - com));
        if (s.groundBody)
            s.groundBody->applyForce(ToBt(-f), ToBt(s.point) - s.groundBody->getCenterOfMassPosition());
    }
    if (simulate) {
        // These accelerations feed only the prediction below. Gravity is included there but not
        // applied to the body here.
        linAcc += suspensionForce * invMass;
        angAcc = Mul(invInertia, suspensionTorque);
    }

    // Tyres and spin in sub-steps, against the body's predicted motion.
    int steps = v.magnitude() < body.substepSpeedThreshold ? body.substepsBelow : body.substepsAbove;
    steps = std::clamp(steps, 1, 64);
    float h = dt / static_cast<float>(steps);
    // Mass each grounded wheel is assumed to move when its force is damped; the max avoids
    // dividing by zero with no wheel down.
    float share = mass / static_cast<float>(std::max(1, grounded));
    const float floorSpeed = kSlipSpeedFloor;
    Vector3 vp = v, wp = w;
    for (int step = 0; step < steps; ++step) {
        Vector3 force, torque;
        for (WheelState& s : states) {
            WheelCollider& wc = *s.wheel;
            float motor = wc.motorTorque;
            float brake = std::fabs(wc.brakeTorque);
            float damp = std::max(0.0f, wc.wheelDampingRate);
            float om = wc.omega_;
            if (!s.grounded) {
                float ieff = s.inertia + h * damp;
                // Damping is taken at the new spin, which puts h * damp in the divisor; drag alone
                // can therefore slow the wheel but never reverse it.
                float free = om + h * (motor - damp * om) / ieff;
                wc.omega_ = ApplyBrake(om, free, brake * h / ieff);
                continue;
            }
            Vector3 vc = vp + Vector3::Cross(wp, s.point - com) - s.groundVelocity;
            float vl = Vector3::Dot(vc, s.fwd);
            float vs = Vector3::Dot(vc, s.side);
            const WheelFrictionCurve& fc = wc.forwardFriction;
            const WheelFrictionCurve& sc = wc.sidewaysFriction;
            float kf = std::max(0.0f, fc.stiffness) * s.load;
            float ks = std::max(0.0f, sc.stiffness) * s.load;

            // Spin, implicit in the tyre's pull so that low speeds stay stable.
            float den = std::max({std::fabs(vl), std::fabs(om * s.r), floorSpeed});
            float sf = (vl - om * s.r) / den;
            float fx = -Mathf::Sign(sf) * fc.Evaluate(sf) * kf;
            // Past the extremum the curve falls, and a negative slope would shrink the effective
            // inertia and destabilise the step.
            float slope = std::max(0.0f, fc.Slope(sf));
            float ieff = s.inertia + h * (slope * kf * s.r * s.r / den + damp);
            float free = om + h * (motor - fx * s.r - damp * om) / ieff;
            om = ApplyBrake(om, free, brake * h / ieff);
            wc.omega_ = om;

            // Forces on the body from the new spin; damped as an implicit step of the body's share.
            den = std::max({std::fabs(vl), std::fabs(om * s.r), floorSpeed});
            sf = (vl - om * s.r) / den;
            slope = std::max(0.0f, fc.Slope(sf));
            // The divisor weakens stiff forces that could overshoot the slip within one sub-step:
            // h = 0.004, slope 5, kf = 5000, den = 10 and share = 250 divide the force by 1.04.
            fx = -Mathf::Sign(sf) * fc.Evaluate(sf) * kf / (1.0f + h * slope * kf / (den * share));
            float sden = std::max(std::fabs(vl), floorSpeed);
            // Above the floor this is the tangent of the slip angle: 1 m/s sideways at 10 m/s
            // forward gives 0.1. Wheel spin plays no part in it.
            float ss = vs / sden;
            float sslope = std::max(0.0f, sc.Slope(ss));
            float fy = -Mathf::Sign(ss) * sc.Evaluate(ss) * ks / (1.0f + h * sslope * ks / (sden * share));
            Vector3 f = s.fwd * fx + s.side * fy;
            s.impulse += f * h;
            // Overwritten in each sub-step, so the hit record reports the slip of the last one,
            // while the force is averaged over all.
            s.forwardSlip = sf;
            s.sidewaysSlip = ss;
            force += f;
            torque += Vector3::Cross(s.app - com, f);
        }
        if (simulate) {
            // Advanced only after the wheel loop, so all wheels of a sub-step see the same body
            // motion whatever their order.
            vp += (force * invMass + linAcc) * h;
            wp += (Mul(invInertia, torque) + angAcc) * h;
        }
    }

    for (WheelState& s : states) {
        WheelCollider& wc = *s.wheel;
        // 10 rad/s over 0.02 s adds about 11.5 degrees; the wrap keeps the angle small enough to
        // stay precise.
        wc.spinAngle_ = std::fmod(wc.spinAngle_ + wc.omega_ * dt * Mathf::Rad2Deg, 360.0f);
        if (!s.grounded) {
            wc.grounded_ = false;
            wc.hit_ = WheelHit{};
            continue;
        }
        // Accumulated impulse over the full step gives the constant force with the same total
        // effect, since Bullet integrates only one force per step.
        Vector3 mean = s.impulse / dt;
        if (simulate) rb.applyForce(ToBt(mean), ToBt(s.app - com));
        if (s.groundBody)
            s.groundBody->applyForce(ToBt(-mean), ToBt(s.point) - s.groundBody->getCenterOfMassPosition());
        wc.grounded_ = true;
        wc.hit_.point = s.point;
        wc.hit_.normal = s.normal;
        wc.hit_.forwardDir = s.fwd;
        wc.hit_.sidewaysDir = s.side;
        wc.hit_.force = s.load;
        wc.hit_.forwardSlip = s.forwardSlip;
        wc.hit_.sidewaysSlip = s.sidewaysSlip;
        wc.hit_.collider = s.groundCollider;
    }
}

}  // namespace engine

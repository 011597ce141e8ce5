/*
 * Walks an object over a Detour navigation mesh. Step drives it: it places the agent or takes in
 * outside movement of the transform, turns the next corners of the route into a desired velocity,
 * accelerates towards that, moves along the surface and writes the transform back. The path
 * corridor in State is what planning, steering and movement share, and it may be read only while
 * placed is true. The transform's version number tells the agent's own writes from everyone
 * else's.
 */
#include "engine/nav/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/nav/NavMeshWorld.h"

namespace engine {

namespace {

// Shared by the corridor's capacity and the search buffers, so they have to change together.
constexpr int kMaxPath = 2048;
// How far ahead steering looks; a route with more corners than this reports an infinite remaining
// distance.
constexpr int kMaxCorners = 32;
// A route to an unchanged destination is planned again after this long, so a corridor bent by
// the object being pushed around straightens out.
constexpr float kReplanSeconds = 0.5f;

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
Vector3 V(const float* p) {
    return Vector3(p[0], p[1], p[2]);
}

}  // namespace

struct NavMeshAgent::State {
    dtPathCorridor corridor;
    bool placed = false;
    int instanceId = 0;
    uint64_t writtenVersion = 0;  // transform version after the agent's own last write
    Vector3 requested;            // the destination as asked for
    float planTime = 0.0f;
    // Limits the placement warning to one until OnEnable clears it.
    bool warnedOff = false;

    // Looked up by id on each call instead of keeping a pointer, so callers have to check for null
    // each time.
    NavMeshInstance* instance() const { return placed ? NavMeshWorld::Get().Find(instanceId) : nullptr; }
};

NavMeshAgent::NavMeshAgent() : s_(std::make_unique<State>()) {
    s_->corridor.init(kMaxPath);
}

NavMeshAgent::~NavMeshAgent() {
    // OnDisable and OnDestroy unregister too, so Unregister has to accept an agent that is already
    // gone.
    NavMeshWorld::Get().Unregister(this);
}

void NavMeshAgent::OnEnable() {
    NavMeshWorld::Get().Register(this);
    s_->warnedOff = false;
    Place(transform()->position(), false);
}

void NavMeshAgent::OnDisable() {
    NavMeshWorld::Get().Unregister(this);
    Unplace();
}

void NavMeshAgent::OnDestroy() {
    NavMeshWorld::Get().Unregister(this);
}

bool NavMeshAgent::isOnNavMesh() const {
    return isActiveAndEnabled() && s_->instance() != nullptr;
}

// The corridor keeps its old contents, but nothing reads it while placed is false. position_ and
// destination_ also keep their last values.
void NavMeshAgent::Unplace() {
    s_->placed = false;
    s_->instanceId = 0;
    hasPath_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
    desiredVelocity_ = velocity_ = Vector3::zero();
    remainingDistance_ = 0.0f;
}

// Unplaces first, so a failed placement costs the agent its route and its old mesh spot as well;
// this holds for Warp too.
bool NavMeshAgent::Place(Vector3 at, bool quiet) {
    Unplace();
    if (!Finite(at)) return false;
    // Half extents of the search box: the default radius 0.5 and height 2 give 1 m sideways and 2
    // m up and down.
    const float horizontal = std::max(2.0f * radius, 1.0f);
    const float ext[3] = {horizontal, std::max(height, 2.0f), horizontal};
    const float p[3] = {at.x, at.y, at.z};
    auto& world = NavMeshWorld::Get();
    dtQueryFilter filter;
    world.MakeFilter(areaMask, filter);
    // The first listed instance with a polygon in reach wins, even if a later one lies nearer.
    for (auto* inst : world.Instances(&agentTypeID)) {
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusFailed(inst->query->findNearestPoly(p, ext, &filter, &ref, nearest)) || !ref) continue;
        s_->corridor.reset(ref, nearest);
        s_->placed = true;
        s_->instanceId = inst->id;
        // The transform itself is not moved here. Recording its version keeps FollowTransform from
        // taking the present pose for a new move.
        s_->writtenVersion = transform()->version();
        position_ = steeringTarget_ = V(nearest);
        return true;
    }
    position_ = at;
    if (!quiet && !s_->warnedOff) {
        s_->warnedOff = true;
        Log::Warning("NavMeshAgent \"" + name() + "\": not close enough to a navigation mesh to be placed");
    }
    return false;
}

// The old route is given up before the search, so a failure leaves the agent without one. On
// success the corridor runs from the agent's polygon to the one nearest the target.
bool NavMeshAgent::Plan(Vector3 target) {
    NavMeshInstance* inst = s_->instance();
    hasPath_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
    if (!inst) return false;
    dtQueryFilter filter;
    NavMeshWorld::Get().MakeFilter(areaMask, filter);
    const float t[3] = {target.x, target.y, target.z};
    dtPolyRef endRef = 0;
    float endPos[3];
    // The status is not needed: endRef stays 0 when no polygon lies in the box.
    inst->query->findNearestPoly(t, inst->endExtents, &filter, &endRef, endPos);
    if (!endRef) {
        // A destination beside the mesh: the nearest point within a wider reach will do.
        const float wide[3] = {inst->endExtents[0] * 5, inst->endExtents[1], inst->endExtents[2] * 5};
        inst->query->findNearestPoly(t, wide, &filter, &endRef, endPos);
    }
    if (!endRef) return false;
    // Static to keep the large array off the stack, and shared by all agents, so planning must
    // stay on one thread. setCorridor copies the entries out.
    static dtPolyRef polys[kMaxPath];
    int n = 0;
    dtStatus st = inst->query->findPath(s_->corridor.getFirstPoly(), endRef, s_->corridor.getPos(), endPos,
                                        &filter, polys, &n, kMaxPath);
    if (dtStatusFailed(st) || n == 0) return false;
    // If the target sits on an island, the search ends on the reachable polygon closest to it. The
    // end point is then pulled onto that polygon, and destination() reports this point, not the
    // one asked for.
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[n - 1] != endRef;
    if (partial) inst->query->closestPointOnPoly(polys[n - 1], endPos, endPos, nullptr);
    s_->corridor.setCorridor(endPos, polys, n);
    hasPath_ = true;
    pathStatus_ = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    destination_ = V(endPos);
    // The raw target is kept, not the snapped one, so that SetDestination compares like with like
    // and a replan after a teleport searches for the same point again.
    s_->requested = target;
    s_->planTime = Time::time();
    // Makes remainingDistance and desiredVelocity valid as soon as SetDestination returns, without
    // waiting for the next Step.
    UpdateSteering();
    return true;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!isOnNavMesh()) {
        Log::Warning("NavMeshAgent \"" + name() +
                     "\": SetDestination needs an active agent placed on a navigation mesh");
        return false;
    }
    if (!Finite(target)) return false;
    // Takes in any outside move first, so the route starts where the object is now.
    FollowTransform();
    if (!s_->placed) return false;
    // Lets callers repeat the same target every frame cheaply. With a plan made at 10.0 s, a call
    // at 10.3 s returns at once and one at 10.5 s searches again. Partial routes are planned again
    // on every call.
    if (hasPath_ && pathStatus_ == NavMeshPathStatus::PathComplete &&
        Vector3::Distance(target, s_->requested) < 0.01f && Time::time() - s_->planTime < kReplanSeconds)
        return true;
    return Plan(target);
}

// velocity_ is left alone, so Step brakes at the normal acceleration. The corridor shrinks to the
// current polygon, which keeps the agent on the mesh.
void NavMeshAgent::ResetPath() {
    hasPath_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
    desiredVelocity_ = Vector3::zero();
    remainingDistance_ = 0.0f;
    if (s_->placed) s_->corridor.reset(s_->corridor.getFirstPoly(), s_->corridor.getPos());
}

bool NavMeshAgent::Warp(Vector3 position) {
    if (!isActiveAndEnabled()) return false;
    if (!Place(position, false)) return false;
    WriteTransform();
    return true;
}

// Searches as Plan does but leaves the agent's route alone, and without the wider second search,
// so a target well beside the mesh can fail here and still work in SetDestination.
bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) const {
    path.ClearCorners();
    NavMeshInstance* inst = s_->instance();
    if (!isActiveAndEnabled() || !inst || !Finite(target)) return false;
    dtQueryFilter filter;
    NavMeshWorld::Get().MakeFilter(areaMask, filter);
    const float t[3] = {target.x, target.y, target.z};
    dtPolyRef endRef = 0;
    float endPos[3];
    inst->query->findNearestPoly(t, inst->endExtents, &filter, &endRef, endPos);
    if (!endRef) return false;
    static dtPolyRef polys[kMaxPath];
    int n = 0;
    dtStatus st = inst->query->findPath(s_->corridor.getFirstPoly(), endRef, s_->corridor.getPos(), endPos,
                                        &filter, polys, &n, kMaxPath);
    if (dtStatusFailed(st) || n == 0) return false;
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[n - 1] != endRef;
    static float straight[kMaxPath * 3];
    int ns = 0;
    // For a partial route endPos still lies on the unreached polygon; findStraightPath clamps it
    // to the last polygon in the list.
    if (dtStatusFailed(inst->query->findStraightPath(s_->corridor.getPos(), endPos, polys, n, straight,
                                                     nullptr, nullptr, &ns, kMaxPath)) ||
        ns == 0)
        return false;
    std::vector<Vector3> corners;
    for (int i = 0; i < ns; ++i) corners.push_back(V(&straight[i * 3]));
    path.Set(std::move(corners), partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete);
    return true;
}

NavMeshPath NavMeshAgent::path() const {
    NavMeshPath out;
    NavMeshInstance* inst = s_->instance();
    if (!hasPath_ || !inst) return out;
    static float straight[kMaxPath * 3];
    int ns = 0;
    const auto& c = s_->corridor;
    if (dtStatusFailed(inst->query->findStraightPath(c.getPos(), c.getTarget(), c.getPath(), c.getPathCount(),
                                                     straight, nullptr, nullptr, &ns, kMaxPath)))
        return out;
    std::vector<Vector3> corners;
    for (int i = 0; i < ns; ++i) corners.push_back(V(&straight[i * 3]));
    out.Set(std::move(corners), pathStatus_);
    return out;
}

void NavMeshAgent::FollowTransform() {
    NavMeshInstance* inst = s_->instance();
    if (!inst) return;
    Transform* t = transform();
    // An equal version means nobody but the agent has written the transform, so there is nothing
    // to follow.
    if (t->version() == s_->writtenVersion) return;
    s_->writtenVersion = t->version();
    const Vector3 target = t->position();
    if (!Finite(target)) return;
    dtQueryFilter filter;
    NavMeshWorld::Get().MakeFilter(areaMask, filter);
    const float p[3] = {target.x, target.y, target.z};
    // Slides along the surface and stops at walls, so the agent can end up short of the target.
    s_->corridor.movePosition(p, inst->query, &filter);
    position_ = V(s_->corridor.getPos());
    const float dx = position_.x - target.x, dz = position_.z - target.z;
    const float reach = std::max(2.0f * radius, 1.0f);
    // With the default radius the reach is 1 m: an object pushed 0.6 m into a wall keeps its
    // corridor, while one set down 5 m behind the wall goes on to the search below.
    if (dx * dx + dz * dz <= reach * reach && std::fabs(position_.y - target.y) <= std::max(height, 2.0f))
        return;
    // Moved further than walking along the surface explains (a teleport, or past a wall): take
    // the mesh spot under the new position if there is one, else stay where the surface ends.
    const float ext[3] = {reach, std::max(height, 2.0f), reach};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(inst->query->findNearestPoly(p, ext, &filter, &ref, nearest)) || !ref) return;
    s_->corridor.reset(ref, nearest);
    position_ = V(nearest);
    // The reset left a corridor of one polygon, so the route has to be planned again from the new
    // spot.
    if (hasPath_ && !Plan(s_->requested)) ResetPath();
}

void NavMeshAgent::UpdateSteering() {
    NavMeshInstance* inst = s_->instance();
    if (!hasPath_ || !inst) {
        desiredVelocity_ = Vector3::zero();
        steeringTarget_ = position_;
        remainingDistance_ = 0.0f;
        return;
    }
    dtQueryFilter filter;
    NavMeshWorld::Get().MakeFilter(areaMask, filter);
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    const int n = s_->corridor.findCorners(corners, flags, refs, kMaxCorners, inst->query, &filter);
    if (n == 0) {  // at the end of the route
        desiredVelocity_ = Vector3::zero();
        steeringTarget_ = V(s_->corridor.getTarget());
        remainingDistance_ = 0.0f;
        return;
    }
    // The end flag is on the last corner only if the whole rest of the route fitted into the
    // buffer.
    const bool endKnown = (flags[n - 1] & DT_STRAIGHTPATH_END) != 0;
    // Agent to first corner, then corner to corner: from (0,0,0) over (3,0,0) to (3,0,4) gives 3 +
    // 4 = 7.
    float remaining = Vector3::Distance(position_, V(corners));
    for (int i = 1; i < n; ++i) remaining += Vector3::Distance(V(&corners[(i - 1) * 3]), V(&corners[i * 3]));
    remainingDistance_ = endKnown ? remaining : std::numeric_limits<float>::infinity();
    steeringTarget_ = V(corners);
    Vector3 dir = steeringTarget_ - position_;
    float d = dir.magnitude();
    // The first test also protects the division by d below.
    if (d < 1e-5f || (endKnown && remaining <= std::max(stoppingDistance, 0.01f))) {
        desiredVelocity_ = Vector3::zero();
        return;
    }
    float v = std::max(speed, 0.0f);
    // Highest speed from which the agent can still stop in the distance left, v = sqrt(2as). At
    // acceleration 8, 1 m allows 4 m/s, which the default speed caps at 3.5, and 0.25 m allows 2
    // m/s.
    if (autoBraking && endKnown)
        v = std::min(
            v, std::sqrt(2.0f * std::max(acceleration, 0.0f) * std::max(remaining - stoppingDistance, 0.0f)));
    desiredVelocity_ = dir * (v / d);
}

void NavMeshAgent::WriteTransform() {
    Transform* t = transform();
    t->set_position(position_);
    // Read after the write, so the agent does not follow its own movement on the next step.
    s_->writtenVersion = t->version();
}

void NavMeshAgent::Step(float dt) {
    if (!isActiveAndEnabled()) return;
    // The mesh was unloaded or agentTypeID was changed; the branch below looks for a new place in
    // the same step.
    if (s_->placed && (!s_->instance() || s_->instance()->data->agentTypeID() != agentTypeID)) Unplace();
    if (!s_->placed) {
        // Keep trying: the object may come within reach of a mesh, or a mesh may load.
        if (!Place(transform()->position(), true)) return;
    } else {
        FollowTransform();
    }
    if (!s_->placed) return;
    UpdateSteering();

    // Stopping only replaces the wanted velocity, so the route survives and the agent can resume
    // it.
    const Vector3 want = isStopped_ ? Vector3::zero() : desiredVelocity_;
    // At acceleration 8 and a dt of 0.02 the velocity changes by at most 0.16 m/s per step, so 3.5
    // m/s takes 22 steps from rest.
    velocity_ = Vector3::MoveTowards(velocity_, want, std::max(acceleration, 0.0f) * std::max(dt, 0.0f));
    if (!updatePosition || dt <= 0.0f || velocity_.sqrMagnitude() <= 0.0f) return;

    Vector3 step = velocity_ * dt;
    if (hasPath_ && std::isfinite(remainingDistance_) && step.magnitude() > remainingDistance_)
        step = step.normalized() * remainingDistance_;  // do not overshoot the destination
    Vector3 next = position_ + step;
    NavMeshInstance* inst = s_->instance();
    dtQueryFilter filter;
    NavMeshWorld::Get().MakeFilter(areaMask, filter);
    const float p[3] = {next.x, next.y, next.z};
    s_->corridor.movePosition(p, inst->query, &filter);
    // Read back because the corridor may have stopped at a wall and takes the height from the
    // mesh.
    position_ = V(s_->corridor.getPos());

    Transform* t = transform();
    if (updateRotation) {
        // The slope is left out so the object stays upright, and below 0.01 m/s the heading is too
        // vague to turn to.
        Vector3 flat(velocity_.x, 0.0f, velocity_.z);
        if (flat.sqrMagnitude() > 1e-4f)
            t->set_rotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(flat),
                                                      std::max(angularSpeed, 0.0f) * dt));
    }
    // Comes after the rotation, so the version recorded covers both writes.
    WriteTransform();
}

}  // namespace engine

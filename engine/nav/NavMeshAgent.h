#pragma once
// A component that walks its object over a navigation mesh. It follows its transform: whatever
// moves the object (a script, a parent) moves the agent along the mesh surface; a jump too far
// to walk re-places it. Disabling it drops its route; enabling it places it on the mesh again.
//
// The mesh it walks is the one built for its agentTypeID; its own radius and height only set how
// near the mesh it must be to be placed. With updatePosition off it only proposes: desiredVelocity and path() tell where to go, and the
// owner moves the object. Crowd avoidance between agents is not simulated; avoidancePriority is
// kept for content.
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshPath.h"

namespace engine {

class NavMeshAgent : public Component {
    ENGINE_COMPONENT(NavMeshAgent)
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    int agentTypeID = 0;
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;           // metres per second
    float angularSpeed = 120.0f;  // degrees per second, when turning the object
    float acceleration = 8.0f;    // metres per second squared
    float stoppingDistance = 0.0f;
    bool autoBraking = true;  // slow down so as to stop at the destination
    int avoidancePriority = 50;
    int areaMask = NavMesh::AllAreas;
    bool updatePosition = true;  // the agent moves its object
    bool updateRotation = true;  // the agent turns its object towards where it goes
    ENGINE_FIELDS(agentTypeID, radius, height, speed, angularSpeed, acceleration, stoppingDistance,
                  autoBraking, avoidancePriority, areaMask, updatePosition, updateRotation)

    // Plans a route to the point of the mesh nearest to target. False (with a warning) unless the
    // agent is active and on a mesh, or when no route leads there.
    bool SetDestination(Vector3 target);
    void ResetPath();
    // Moves the agent (and its object) to the mesh point nearest to position; false when none.
    bool Warp(Vector3 position);
    // A route from the agent to target, without taking it.
    bool CalculatePath(Vector3 target, NavMeshPath& path) const;

    // Active, enabled and placed on a mesh.
    bool isOnNavMesh() const;
    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return false; }  // routes are planned at once
    NavMeshPathStatus pathStatus() const { return hasPath_ ? pathStatus_ : NavMeshPathStatus::PathInvalid; }
    Vector3 destination() const { return destination_; }
    // The velocity the agent wants (world space): towards the next corner at `speed`, easing to
    // zero at the destination. Zero without a route.
    Vector3 desiredVelocity() const { return desiredVelocity_; }
    Vector3 velocity() const { return velocity_; }
    // The agent's own position on the mesh.
    Vector3 nextPosition() const { return position_; }
    Vector3 steeringTarget() const { return steeringTarget_; }
    // Along the route: 0 without one, infinite when its end lies beyond the corners looked at.
    float remainingDistance() const { return remainingDistance_; }
    bool isStopped() const { return isStopped_; }
    void set_isStopped(bool v) { isStopped_ = v; }
    // The current route from the agent's position, corner by corner.
    NavMeshPath path() const;

    // One simulation step (the navigation loop system calls it after Update).
    void Step(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct State;
    bool Place(Vector3 at, bool quiet);
    void Unplace();
    bool Plan(Vector3 target);
    void FollowTransform();
    void UpdateSteering();
    void WriteTransform();

    std::unique_ptr<State> s_;
    bool hasPath_ = false;
    NavMeshPathStatus pathStatus_ = NavMeshPathStatus::PathInvalid;
    Vector3 destination_;
    Vector3 desiredVelocity_;
    Vector3 velocity_;
    Vector3 position_;
    Vector3 steeringTarget_;
    float remainingDistance_ = 0.0f;
    bool isStopped_ = false;
};

}  // namespace engine

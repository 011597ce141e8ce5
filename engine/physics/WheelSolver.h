#pragma once
// The wheel colliders' simulation, run inside each fixed step before the rigid-body step:
// one ray cast per wheel, the suspension load, then tyre forces and wheel spin integrated in
// sub-steps against a prediction of the body's motion. The body itself steps once, under the
// mean tyre force.
namespace engine {

class PhysicsWorld;
class Rigidbody;

class WheelSolver {
public:
    static void Step(PhysicsWorld& world, float dt);

    // Below this speed (m/s) slips are measured against it, so a parked car reads near zero.
    static constexpr float kSlipSpeedFloor = 1.0f;

private:
    static void StepBody(PhysicsWorld& world, Rigidbody& body, float dt);
    static void SprungMasses(Rigidbody& body);
};

}  // namespace engine

/*
 * Steps a small physics world and compares rigid bodies with results worked out by hand: resting
 * height, velocity after a push, spin, centre of mass, compound shapes, and clean-up after
 * destruction. A typical test builds a ground and a box, changes the body through its fields or
 * setters, advances by Steps or Seconds, then reads the state back. One step is 0.02 s, which most
 * expected numbers rest on. Values written to plain fields are checked when a step runs, whereas
 * setters and force calls refuse bad input at once.
 */
#include <cmath>

#include "PhysicsTestUtil.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

using RigidbodyTest = PhysicsTest;

TEST_F(RigidbodyTest, DroppedBoxComesToRestOnTheGround) {
    for (bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh" : "box");
        // Clears the first pass's ground and box, so the mesh pass does not run on top of them.
        PlayerLoop::ResetAll();
        if (mesh)
            MeshGround();
        else
            Ground();
        Rigidbody* rb = Box({0, 3, 0});
        Seconds(3.0f);
        // A unit cube resting on ground at y 0 has its centre at 0.5. The 2.5 m drop takes about
        // 0.7 s, which leaves over two seconds to settle.
        EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.03f);
        EXPECT_LT(rb->velocity().magnitude(), 0.05f);
        EXPECT_NEAR(rb->transform()->position().x, 0.0f, 0.01f);
    }
}

// With mass 2 and a push of 10 the four modes give 0.1, 0.2, 5 and 10 m/s: only Force and Impulse
// divide by mass, only Force and Acceleration multiply by the step time.
TEST_F(RigidbodyTest, ForceModes) {
    Physics::set_gravity(Vector3::zero());
    struct Case {
        ForceMode mode;
        float mass;
        float expected;  // velocity after one step of 0.02 s under a push of 10
    } cases[] = {{ForceMode::Force, 2.0f, 10.0f / 2.0f * 0.02f},
                 {ForceMode::Acceleration, 2.0f, 10.0f * 0.02f},
                 {ForceMode::Impulse, 2.0f, 10.0f / 2.0f},
                 {ForceMode::VelocityChange, 2.0f, 10.0f}};
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rigidbody* rb = Box({0, 0, 0}, c.mass);
        // Drag would take a share of the spin in the same step; with it at zero the push acts
        // alone.
        rb->angularDrag = 0;
        rb->AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f);
        // Relative forms follow the body's rotation.
        Rigidbody* turned = Box({0, 50, 0}, c.mass);
        turned->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
        turned->AddRelativeForce({10, 0, 0}, c.mode);
        Steps(1);
        // A yaw of 90 degrees carries local +x to world -z, hence the minus sign.
        EXPECT_NEAR(turned->velocity().z, -c.expected, 1e-3f);
        // Removed at once, because the next case creates its box at the same place.
        Object::DestroyImmediate(rb->gameObject());
        Object::DestroyImmediate(turned->gameObject());
    }
}

// VelocityChange and Acceleration must not divide by inertia. For a 500 kg body such a division
// would leave almost no spin, so 1.0 and then 1.0 + 5 * 0.02 = 1.1 show that it is left out.
TEST_F(RigidbodyTest, TorqueAccelerationIgnoresInertiaAndAngularDragGoesUpToTen) {
    Physics::set_gravity(Vector3::zero());
    Rigidbody* rb = Box({0, 0, 0}, 500.0f, {2, 1, 4});
    rb->angularDrag = 0;
    rb->AddRelativeTorque({0, 1, 0}, ForceMode::VelocityChange);
    Steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 1.0f, 1e-3f);
    rb->AddTorque({0, 5, 0}, ForceMode::Acceleration);
    Steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 1.1f, 1e-3f);
    // w <- w * max(0, 1 - drag * dt): 10 * 0.02 takes a fifth each step.
    rb->angularDrag = 10;
    Steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 1.1f * 0.8f, 1e-3f);
    rb->maxAngularVelocity = 0.5f;
    rb->angularDrag = 0;
    rb->set_angularVelocity({0, 3, 0});
    Steps(1);
    // The requested 3 rad/s is cut down to the limit of 0.5.
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 0.5f, 1e-4f);
}

TEST_F(RigidbodyTest, CentreOfMassIsSettableAndBodiesTurnAboutIt) {
    Physics::set_gravity(Vector3::zero());
    Rigidbody* rb = Box({0, 0, 0}, 1.0f, {1, 1, 1});
    Steps(1);
    EXPECT_NEAR(rb->centerOfMass().magnitude(), 0.0f, 1e-5f);
    rb->set_centerOfMass({0, 0, 1});
    // Without this, drag would slow the spin and the body would turn through less than the 1
    // radian expected below.
    rb->angularDrag = 0;
    Steps(1);
    EXPECT_NEAR(rb->worldCenterOfMass().z, 1.0f, 1e-4f);
    rb->set_angularVelocity({0, 1, 0});
    Seconds(1.0f);
    // Turning about the centre of mass at z = 1 swings the origin around it.
    Vector3 p = rb->transform()->position();
    EXPECT_NEAR((p - Vector3(0, 0, 1)).magnitude(), 1.0f, 0.01f);
    // After 1 s at 1 rad/s the origin has gone round by about 1 radian on a circle of radius 1, so
    // |x| is near sin(1) = 0.84.
    EXPECT_GT(std::fabs(p.x), 0.5f);
    EXPECT_NEAR(rb->worldCenterOfMass().z, 1.0f, 0.01f);
    // The same value set again every step changes nothing.
    Vector3 before = rb->transform()->position();
    // The spin is stopped first, so that movement in the loop could come only from setting the
    // centre again.
    rb->set_angularVelocity(Vector3::zero());
    for (int i = 0; i < 5; ++i) {
        rb->set_centerOfMass({0, 0, 1});
        Steps(1);
    }
    EXPECT_NEAR((rb->transform()->position() - before).magnitude(), 0.0f, 1e-4f);
}

TEST_F(RigidbodyTest, TeleportKinematicGravityAndFrozenAxes) {
    Ground();
    Rigidbody* rb = Box({0, 0.5f, 0});
    Seconds(1.0f);
    rb->set_velocity({1, 0, 0});
    rb->transform()->set_position({10, 5, 0});  // teleport; velocity kept
    Steps(1);
    // One step at the kept 1 m/s adds 0.02 to the new x.
    EXPECT_NEAR(rb->transform()->position().x, 10.02f, 0.01f);
    EXPECT_GT(rb->transform()->position().y, 4.9f);

    rb->isKinematic = true;
    Seconds(0.5f);
    // Half a second of free fall would have taken it about 1.2 m down.
    EXPECT_NEAR(rb->transform()->position().y, 4.99f, 0.02f);  // held still
    rb->MovePosition({12, 5, 0});
    Steps(1);
    EXPECT_NEAR(rb->transform()->position().x, 12.0f, 1e-4f);

    rb->isKinematic = false;
    rb->useGravity = false;
    // With gravity off nothing else would stop a leftover velocity from carrying the body away.
    rb->set_velocity(Vector3::zero());
    Seconds(0.5f);
    EXPECT_NEAR(rb->transform()->position().y, 4.99f, 0.02f);

    rb->useGravity = true;
    rb->constraints = FreezePositionY;
    rb->set_velocity({0, 0, 2});
    Seconds(0.5f);
    EXPECT_NEAR(rb->transform()->position().y, 4.99f, 0.02f);
    // Only y is frozen: 2 m/s for 0.5 s still moves the body about 1 m along z.
    EXPECT_GT(rb->transform()->position().z, 0.9f);
}

TEST_F(RigidbodyTest, ChildCollidersMakeOneCompoundBody) {
    Ground();
    Rigidbody* rb = Box({0, 2, 0}, 10.0f);
    auto* child = GameObject::Create("Arm");
    child->transform()->SetParent(rb->transform(), false);
    child->transform()->set_localPosition({3, 0, 0});
    // The child gets a collider but no Rigidbody of its own, so its shape joins the parent's body.
    child->AddComponent<BoxCollider>();
    Seconds(3.0f);
    // Both cubes rest on the ground and move as one.
    EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(child->transform()->position().y, 0.5f, 0.03f);
    // Two equal cubes at x 0 and x 3 balance at the midpoint, 1.5.
    EXPECT_NEAR(rb->centerOfMass().x, 1.5f, 1e-3f);
    EXPECT_EQ(child->GetComponent<Collider>()->attachedRigidbody(), rb);
}

TEST_F(RigidbodyTest, BadInputIsClampedOrDropped) {
    Ground();
    Rigidbody* rb = Box({0, 0.5f, 0});
    {
        LogCapture logs;
        // mass is a plain field, so the write itself cannot be checked; the next step replaces the
        // value and warns once.
        rb->mass = 0;
        Steps(1);
        EXPECT_GT(rb->mass, 0.0f);
        EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "mass"), 1);
        rb->mass = -3;
        Steps(1);
        EXPECT_GT(rb->mass, 0.0f);
        rb->mass = 1;
    }
    LogCapture logs;
    float nan = std::nanf("");
    rb->AddForce({nan, 0, 0});
    // One bad component in either argument is enough to drop the whole call.
    rb->AddForceAtPosition({1, 0, 0}, {0, nan, 0});
    rb->AddTorque({0, std::numeric_limits<float>::infinity(), 0});
    rb->AddRelativeTorque({nan, 0, 0}, ForceMode::Acceleration);
    rb->set_velocity({nan, 0, 0});
    rb->MovePosition({0, nan, 0});
    // One error for each of the six calls, counted before a step has run, so each is refused at
    // the call.
    EXPECT_EQ(logs.Count(LogLevel::Error), 6);
    // Refused as they came in: nothing of them is in the body, before or after the next step.
    EXPECT_TRUE(std::isfinite(rb->velocity().x));
    Steps(1);
    EXPECT_TRUE(std::isfinite(rb->velocity().x) && std::isfinite(rb->angularVelocity().y));
    EXPECT_TRUE(std::isfinite(rb->transform()->position().y));
    Seconds(0.5f);
    Vector3 p = rb->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // The box still rests where it was, so the refused MovePosition left no target behind.
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_TRUE(std::isfinite(rb->velocity().x));
}

TEST_F(RigidbodyTest, DestroyedAndDisabledPiecesLeaveNothingBehind) {
    Ground();
    Rigidbody* rb = Box({0, 0.5f, 0});
    auto* go = rb->gameObject();
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down()));
    RaycastHit hit;
    Physics::Raycast({0, 5, 0}, Vector3::down(), hit);
    EXPECT_EQ(hit.rigidbody, rb);
    // Without the body its collider stays as a static one.
    Object::Destroy(rb);
    Steps(1);
    // The same hit record is used again, so the query has to overwrite the old rigidbody with
    // null.
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.collider->gameObject(), go);
    go->SetActive(false);
    // No step runs after SetActive(false); the query must already skip the box and reach the
    // ground.
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_NE(hit.collider->gameObject(), go);
    go->SetActive(true);
    Object::Destroy(go);
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    // A reset clears the world.
    PlayerLoop::ResetAll();
    // Even the ground is gone, and gravity is back at its default.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vector3::down()));
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
}

}  // namespace

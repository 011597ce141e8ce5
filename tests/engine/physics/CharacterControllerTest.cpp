/*
 * Walks a capsule character through small worlds of static boxes and checks where it ends up. Each
 * test lays the ground and any blocks first, then alternates Move with one world step, and
 * compares the final position with limits worked out from the box faces and the capsule's radius.
 */
#include "PhysicsTestUtil.h"
#include "engine/physics/CharacterController.h"

using namespace engine;

namespace {

class CharacterTest : public PhysicsTest {
protected:
    CharacterController* Character(Vector3 at) {
        auto* go = GameObject::Create("Character");
        go->transform()->set_position(at);
        auto* cc = go->AddComponent<CharacterController>();
        cc->height = 1.8f;
        cc->radius = 0.3f;
        // Half the height puts the capsule's lowest point at the object's origin, so position().y
        // is the height of the feet.
        cc->center = {0, 0.9f, 0};
        cc->stepOffset = 0.3f;
        return cc;
    }
    static BoxCollider* Block(Vector3 at, Vector3 size) {
        auto* go = GameObject::Create("Block");
        go->transform()->set_position(at);
        auto* b = go->AddComponent<BoxCollider>();
        b->size = size;
        return b;
    }
    // One frame of walking with gravity, as the on-foot character does.
    static void Walk(CharacterController* cc, Vector3 velocity, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The fall speed is constant, about 0.196 m per frame, and velocity.y is ignored; 30
            // frames cover up to 5.9 m, enough for a 2 m drop.
            cc->Move(Vector3(velocity.x, -9.81f, velocity.z) * 0.02f);
            Steps(1);
        }
    }
};

TEST_F(CharacterTest, FallsToTheGroundAndReportsGrounded) {
    Ground();
    auto* cc = Character({0, 2, 0});
    EXPECT_FALSE(cc->isGrounded());
    Walk(cc, Vector3::zero(), 30);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->transform()->position().y, 0.0f, cc->skinWidth + 0.01f);
    EXPECT_NEAR(cc->velocity().x, 0.0f, 1e-4f);
}

TEST_F(CharacterTest, WallsStopItStepsAreClimbedAndTallLedgesAreNot) {
    Ground();
    Block({0, 1, 3}, {10, 2, 1});  // a wall ahead
    auto* cc = Character({0, 0.05f, 0});
    Walk(cc, {0, 0, 3}, 60);
    // The wall's face is at 3 - 0.5 = 2.5, so the capsule's centre stops near 2.2; unhindered it
    // would reach 3.6.
    EXPECT_LT(cc->transform()->position().z, 2.5f - 0.3f + 0.01f);
    EXPECT_NE(cc->collisionFlags() & CollidedSides, 0);
    EXPECT_GT(cc->transform()->position().z, 2.0f);

    // This empties the world, so cc must not be used from here on and the ground has to be made
    // again.
    PlayerLoop::ResetAll();
    Ground();
    Block({0, 0.1f, 3}, {10, 0.2f, 2});    // a 0.2 m step
    Block({10, 0.25f, 3}, {10, 0.5f, 2});  // a 0.5 m ledge
    auto* low = Character({0, 0.05f, 0});
    auto* high = Character({10, 0.05f, 0});
    // Walk steps the world itself, so calling it for both would step twice per frame; here both
    // move before one shared step.
    for (int i = 0; i < 60; ++i) {
        low->Move(Vector3(0, -9.81f, 3) * 0.02f);
        high->Move(Vector3(0, -9.81f, 3) * 0.02f);
        Steps(1);
    }
    EXPECT_GT(low->transform()->position().z, 3.0f);
    EXPECT_NEAR(low->transform()->position().y, 0.2f, 0.1f);
    EXPECT_LT(high->transform()->position().z, 2.0f);
}

TEST_F(CharacterTest, SlidesAlongWallsAndBodiesBumpIntoIt) {
    Ground();
    Block({0, 1, 3}, {10, 2, 1});
    auto* cc = Character({0, 0.05f, 0});
    Walk(cc, {2, 0, 2}, 60);  // diagonally into the wall: keeps moving along it
    EXPECT_GT(cc->transform()->position().x, 1.5f);
    EXPECT_LT(cc->transform()->position().z, 2.3f);
    Rigidbody* ball =
        Box({cc->transform()->position().x, 4, cc->transform()->position().z}, 1.0f, {0.4f, 0.4f, 0.4f});
    Seconds(1.0f);
    // On the head the box's centre rests near 1.8 + 0.2 = 2.0; on the ground it would be at 0.2.
    EXPECT_GT(ball->transform()->position().y, 1.5f);  // landed on the character's head
}

}  // namespace

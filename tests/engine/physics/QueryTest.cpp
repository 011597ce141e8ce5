/*
 * Checks scene queries (rays, lines, sphere casts and sphere overlaps) against a short row of
 * boxes, and along the way bounds, closest points and physic materials. The fixture builds the row
 * afresh for each test: one trigger and two solid boxes on +z, told apart by layer, so mask and
 * trigger choice together decide which box answers. Expected distances come from unit cubes, whose
 * near face lies 0.5 in front of the centre. Queries run straight after objects are created or
 * moved, with no simulation step in between.
 */
#include <algorithm>

#include "PhysicsTestUtil.h"
#include "engine/physics/CapsuleCollider.h"

using namespace engine;

namespace {

class QueryTest : public PhysicsTest {
protected:
    // Along +z from the origin: a trigger at z 3, a box on layer 8 at z 6, one on layer 9 at z 9.
    void SetUp() override {
        PhysicsTest::SetUp();
        trigger = Make({0, 0, 3}, 0, true);
        near8 = Make({0, 0, 6}, 8, false);
        far9 = Make({0, 0, 9}, 9, false);
    }
    // No Rigidbody is added, so a hit on one of these boxes has a null rigidbody and the box's own
    // transform.
    static BoxCollider* Make(Vector3 at, int layer, bool isTrigger) {
        auto* go = GameObject::Create("Q");
        go->transform()->set_position(at);
        go->set_layer(layer);
        auto* b = go->AddComponent<BoxCollider>();
        b->isTrigger = isTrigger;
        return b;
    }

public:
    // Public because the case table below forms pointers such as &QueryTest::trigger from a
    // derived test class, which the language forbids for protected members.
    BoxCollider *trigger = nullptr, *near8 = nullptr, *far9 = nullptr;
};

// ~(1 << 8) drops the box at z 6, so with triggers ignored the ray goes on to z 9. 1 << 9 picks
// the same box even with triggers allowed, because the trigger sits on layer 0.
TEST_F(QueryTest, RaycastHonoursLayerMasksAndTriggerChoice) {
    struct Case {
        int mask;
        QueryTriggerInteraction q;
        BoxCollider* QueryTest::*expected;
    } cases[] = {
        {Physics::AllLayers, QueryTriggerInteraction::Collide, &QueryTest::trigger},
        {Physics::AllLayers, QueryTriggerInteraction::Ignore, &QueryTest::near8},
        {~(1 << 8), QueryTriggerInteraction::Ignore, &QueryTest::far9},
        {1 << 9, QueryTriggerInteraction::Collide, &QueryTest::far9},
    };
    for (auto& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, 100, c.mask, c.q));
        EXPECT_EQ(hit.collider, this->*c.expected);
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, 100, ~(1 << 8),
                                 QueryTriggerInteraction::Ignore));
    // The box centred at z 9 has its near face at 9 - 0.5 = 8.5, and the normal there points back
    // towards the ray's origin.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 8.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.transform, far9->transform());
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The global choice.
    Physics::set_queriesHitTriggers(false);
    // With no trigger argument the global setting decides, so the ray passes the trigger at z 3.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, 100, Physics::AllLayers));
    EXPECT_EQ(hit.collider, near8);
    // Out of reach, or masked out entirely.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward(), 2.0f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward(), 100, 1 << 20));
    // A zero direction gives no line to follow and has to count as a miss.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::zero(), 100));
}

TEST_F(QueryTest, RaycastAllLinecastSphereCastAndOverlaps) {
    auto all = Physics::RaycastAll({0, 0, 0}, Vector3::forward(), 100, Physics::AllLayers,
                                   QueryTriggerInteraction::Collide);
    // The hits are compared by index, so nearest-first order is part of the contract.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, trigger);
    EXPECT_EQ(all[1].collider, near8);
    EXPECT_EQ(all[2].collider, far9);

    RaycastHit hit;
    // The near face of the box at z 6 is at 5.5: a line ending at z 7 crosses it, one ending at z
    // 5 stops short.
    EXPECT_TRUE(
        Physics::Linecast({0, 0, 0}, {0, 0, 7}, hit, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, near8);
    EXPECT_FALSE(
        Physics::Linecast({0, 0, 0}, {0, 0, 5}, Physics::AllLayers, QueryTriggerInteraction::Ignore));

    // A sphere of radius 1 passing 1.2 m beside the boxes' axis still touches them.
    ASSERT_TRUE(Physics::SphereCast({1.2f, 0, 0}, 1.0f, Vector3::forward(), hit, 100, Physics::AllLayers,
                                    QueryTriggerInteraction::Ignore));
    // The sphere reaches in to x = 1.2 - 1.0 = 0.2, inside the box edge at 0.5; the bare ray at x
    // 1.2 passes outside it.
    EXPECT_EQ(hit.collider, near8);
    EXPECT_FALSE(Physics::Raycast({1.2f, 0, 0}, Vector3::forward(), 100, Physics::AllLayers));

    // The sphere spans z 5.5 to 9.5. The solid boxes' inner faces at 6.5 and 8.5 are each 1 away,
    // while the trigger ends at 3.5.
    auto found = Physics::OverlapSphere({0, 0, 7.5f}, 2.0f, Physics::AllLayers);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(std::find(found.begin(), found.end(), near8) != found.end());
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 3}, 0.2f, Physics::AllLayers, QueryTriggerInteraction::Collide));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 3}, 0.2f, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_FALSE(Physics::CheckSphere({0, 5, 0}, 1.0f));
}

TEST_F(QueryTest, QueriesSeeMovedAndNewCollidersAndBodyChildren) {
    // Moved through the transform alone; the next query must already find the near face at 4 - 0.5
    // = 3.5.
    near8->transform()->set_position({0, 0, 4});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, 100, Physics::AllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    // A child collider of a body answers with the body.
    Physics::set_gravity(Vector3::zero());
    auto* root = GameObject::Create("Body");
    root->transform()->set_position({0, 10, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    auto* child = GameObject::Create("Part");
    child->transform()->SetParent(root->transform(), false);
    child->transform()->set_localPosition({2, 0, 0});
    child->set_layer(8);
    auto* capsule = child->AddComponent<CapsuleCollider>();
    // The child's world position is (2, 10, 0). The other layer 8 box is centred on x 0, so this
    // ray goes past it.
    ASSERT_TRUE(Physics::Raycast({2, 20, 0}, Vector3::down(), hit, 100, 1 << 8));
    EXPECT_EQ(hit.collider, capsule);
    EXPECT_EQ(hit.rigidbody, rb);
    // For a collider under a body, the hit names the body's transform, not the child's;
    // hit.collider still names the part.
    EXPECT_EQ(hit.transform, root->transform());
    EXPECT_NEAR(hit.point.y, 11.0f, 1e-3f);
    // Bounds and closest points.
    Bounds b = capsule->bounds();
    EXPECT_NEAR(b.size().y, 2.0f, 1e-3f);
    EXPECT_NEAR(capsule->ClosestPoint({2, 10, 5}).z, 0.5f, 1e-4f);
    // A point inside the collider is its own closest point; one above it is brought down to the
    // top face at y 0.5.
    EXPECT_EQ(near8->ClosestPoint({0, 0, 4}), Vector3(0, 0, 4));
    EXPECT_NEAR(near8->ClosestPoint({0, 3, 4}).y, 0.5f, 1e-5f);
    // A collider's own Raycast tests that collider alone: the same ray hits the capsule and misses
    // the box.
    EXPECT_TRUE(capsule->Raycast(Ray({2, 20, 0}, Vector3::down()), hit, 100));
    EXPECT_FALSE(near8->Raycast(Ray({2, 20, 0}, Vector3::down()), hit, 100));
}

TEST_F(QueryTest, SharedMaterialsAreComparedByIdentity) {
    auto ice = std::make_shared<PhysicMaterial>("Ice");
    ice->dynamicFriction = 0.02f;
    near8->sharedMaterial = ice;
    far9->sharedMaterial = ice;
    EXPECT_EQ(near8->sharedMaterial, far9->sharedMaterial);
    // shared_ptr equality compares addresses, so a second material with the same name is still a
    // different one.
    EXPECT_NE(near8->sharedMaterial, std::make_shared<PhysicMaterial>("Ice"));
    // When the two modes differ, Maximum wins over Average: 0.6 rather than (0.2 + 0.6) / 2 = 0.4.
    EXPECT_FLOAT_EQ(
        PhysicMaterial::Combine(0.2f, 0.6f, PhysicMaterialCombine::Average, PhysicMaterialCombine::Maximum),
        0.6f);
    EXPECT_FLOAT_EQ(
        PhysicMaterial::Combine(0.2f, 0.6f, PhysicMaterialCombine::Average, PhysicMaterialCombine::Average),
        0.4f);
}

}  // namespace

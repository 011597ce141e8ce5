/*
 * Drops bodies onto a ground, through a trigger zone and onto each other, and checks which contact
 * reports reach which object. ContactLog components are attached before time is stepped, so they
 * hold the reports in order of arrival, and the tests then read them by kind. The layer and
 * destruction tests keep no log and judge by where bodies come to rest, or by whether the object
 * still exists.
 */
#include <cmath>

#include "PhysicsTestUtil.h"

using namespace engine;

namespace {

using ContactTest = PhysicsTest;

TEST_F(ContactTest, BeginStayEndArriveInOrderWithTheImpactVelocity) {
    BoxCollider* ground = Ground();
    auto* groundLog = ground->gameObject()->AddComponent<ContactLog>();
    Rigidbody* rb = Box({0, 3, 0});
    auto* log = rb->gameObject()->AddComponent<ContactLog>();
    Seconds(2.0f);
    // A fatal check, because the lines below read entries.front() and dereference First("enter"),
    // which is null when nothing was logged.
    ASSERT_EQ(log->Count("enter"), 1);
    EXPECT_EQ(log->entries.front().kind, "enter");
    EXPECT_GT(log->Count("stay"), 10);
    const auto* enter = log->First("enter");
    // Fell 2.5 m: about sqrt(2 g h) = 7 m/s down, self minus ground.
    EXPECT_NEAR(enter->relativeVelocity.y, -7.0f, 0.6f);
    EXPECT_NEAR(enter->normal.y, 1.0f, 1e-3f);  // points toward the receiver
    EXPECT_GT(enter->impulse.y, 0.0f);
    EXPECT_GT(enter->contacts, 0);
    EXPECT_EQ(enter->other, ground);
    EXPECT_EQ(enter->self, rb->GetComponent<Collider>());
    // The ground hears the same pair from its side.
    ASSERT_EQ(groundLog->Count("enter"), 1);
    EXPECT_NEAR(groundLog->First("enter")->relativeVelocity.y, 7.0f, 0.6f);
    EXPECT_NEAR(groundLog->First("enter")->normal.y, -1.0f, 1e-3f);

    // Lifting the box clear ends the contact, and two steps are far too short for it to fall back
    // and log a second enter.
    rb->transform()->set_position({0, 10, 0});
    Steps(2);
    EXPECT_EQ(log->Count("exit"), 1);
    EXPECT_EQ(log->entries.back().kind, "exit");
    EXPECT_EQ(groundLog->Count("exit"), 1);
    // Skips the first and last entries, already checked as enter and exit. Writing i + 1 < size()
    // rather than i < size() - 1 avoids unsigned wrap-around on an empty log.
    for (size_t i = 1; i + 1 < log->entries.size(); ++i) EXPECT_EQ(log->entries[i].kind, "stay") << i;
}

TEST_F(ContactTest, TriggersReportEnterAndExitToBothSides) {
    Ground();
    auto* zoneGo = GameObject::Create("Zone");
    zoneGo->transform()->set_position({0, 5, 0});
    auto* zone = zoneGo->AddComponent<BoxCollider>();
    zone->isTrigger = true;
    // The zone spans y 4.5 to 5.5, so the ball, of radius 0.5, overlaps it while its centre is
    // between 6 and 4. It starts at 8, and the whole fall takes about 1.24 s, well inside the two
    // seconds.
    zone->size = {4, 1, 4};
    auto* zoneLog = zoneGo->AddComponent<ContactLog>();
    auto* ballGo = GameObject::Create("Ball");
    ballGo->transform()->set_position({0, 8, 0});
    auto* ball = ballGo->AddComponent<SphereCollider>();
    ballGo->AddComponent<Rigidbody>();
    auto* ballLog = ballGo->AddComponent<ContactLog>();
    Seconds(2.0f);
    EXPECT_EQ(zoneLog->Count("tenter"), 1);
    EXPECT_EQ(zoneLog->Count("texit"), 1);
    EXPECT_EQ(zoneLog->First("tenter")->other, ball);
    EXPECT_EQ(ballLog->Count("tenter"), 1);
    EXPECT_EQ(ballLog->Count("texit"), 1);
    EXPECT_EQ(ballLog->First("tenter")->other, zone);
    // The trigger pushed nothing: the ball fell through onto the ground.
    EXPECT_NEAR(ballGo->transform()->position().y, 0.5f, 0.05f);
    // The single enter is the ball meeting the ground; the zone shows up only under the trigger
    // kinds.
    EXPECT_EQ(ballLog->Count("enter"), 1);
    EXPECT_EQ(zoneLog->Count("enter"), 0);
}

TEST_F(ContactTest, ChildCollidersReportToTheirBodysObjectToo) {
    Ground();
    auto* root = GameObject::Create("Root");
    root->transform()->set_position({0, 2, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    auto* rootLog = root->AddComponent<ContactLog>();
    auto* child = GameObject::Create("Child");
    child->transform()->SetParent(root->transform(), false);
    auto* box = child->AddComponent<BoxCollider>();
    auto* childLog = child->AddComponent<ContactLog>();
    Seconds(1.5f);
    EXPECT_EQ(rootLog->Count("enter"), 1);
    EXPECT_EQ(childLog->Count("enter"), 1);
    // The body sits on the root but the collider on the child, so even the root's report names the
    // child's box as self.
    EXPECT_EQ(rootLog->First("enter")->self, box);
    EXPECT_NE(rb, nullptr);
}

TEST_F(ContactTest, LayerMatrixLetsIgnoredLayersPass) {
    Ground();
    Rigidbody* low = Box({0, 0.5f, 0}, 1.0f, {1, 1, 1}, "Low");
    Rigidbody* high = Box({0, 3, 0}, 1.0f, {1, 1, 1}, "High");
    low->gameObject()->set_layer(8);
    high->gameObject()->set_layer(9);
    // Set before the first step, so the two boxes never meet as a colliding pair. The query below
    // swaps the arguments to check that the setting is symmetric.
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Seconds(2.0f);
    // The high box fell through the low one to the ground.
    EXPECT_NEAR(high->transform()->position().y, 0.5f, 0.05f);
    Physics::IgnoreLayerCollision(8, 9, false);
    // By now both boxes lie at y 0.5, inside each other. Moving the high one out before the next
    // step keeps the restored collision from starting with an overlap; it then lands on the low
    // box at 1 + 0.5 = 1.5.
    high->transform()->set_position({0, 3, 0});
    Seconds(2.0f);
    EXPECT_NEAR(high->transform()->position().y, 1.5f, 0.05f);
}

TEST_F(ContactTest, DestroyingInAHandlerIsSafe) {
    // A component that destroys its own object on first contact.
    struct Breaker : Component {
        void OnCollisionEnter(const Collision&) override { Object::DestroyImmediate(gameObject()); }
    };
    Ground();
    Rigidbody* rb = Box({0, 2, 0});
    rb->gameObject()->AddComponent<Breaker>();
    // The Ref turns false once the object is gone, which the raw rb pointer cannot show; rb must
    // not be used after the drop.
    Ref<GameObject> ref(rb->gameObject());
    Seconds(1.5f);
    EXPECT_FALSE(ref);
    // The ray starts above the ground and must still hit it, so the physics world keeps answering
    // queries after the removal.
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down()));
}

}  // namespace

// Collision damage: a real crash into a wall deforms the body and breaks a lamp, and a repair
// restores both; the record's rules on collisions built by hand.
#include <gtest/gtest.h>

#include <vector>

#include "VehicleSystemsWorld.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Primitives.h"

using engine::GameObject;
using engine::Vector3;
using Type = TorvaCarControllerLight::LightType;
using Motion = engine::ConfigurableJointMotion;
using Wheel = TorvaCarControllerWheelCollider;
using namespace vehicle_systems_test;

namespace {

// Hands the car's contact begins to its damage record the way the car's own contact handler
// does (at least one contact point, 5 m/s or more, bound on first use).
class CrashProbe : public engine::Component {
    ENGINE_COMPONENT(CrashProbe)
public:
    // Counts the contacts that passed the filter below and reached the damage record, not every
    // touch.
    int hits = 0;
    float lastImpulse = 0;
    void OnCollisionEnter(const engine::Collision& c) override {
        auto* car = GetComponent<TorvaCarControllerV>();
        if (!car || c.contactCount() == 0 || c.relativeVelocity.magnitude() < 5.0f) return;
        if (!car->damage.carController()) car->damage.Initialize(car);
        car->damage.OnCollision(c);
        // Raised after the record has handled the contact, so a test that sees a hit knows the
        // damage is already registered.
        ++hits;
        lastImpulse = c.impulse.magnitude();
    }
};

// Resets the loop before and after each test so that objects from one test can't act in the next.
// Preferences are kept in memory, which keeps stored settings out of the results.
class Damage : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        vehicle_test::MakeGround("Asphalt", 0, 0, 400, 400, 0, "PhysicMaterials/Asphalt");
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }
};

// The real thing: the test car driven at 110 km/h into a wall; its contact begin goes to the
// damage record as the car's own contact handler hands it over.
TEST_F(Damage, CrashIntoAWallDentsTheBodyBreaksALampAndARepairRestoresBoth) {
    GameObject* tpl = vehicle_test::MakeCarTemplate(2000.0f);
    AddLamp(tpl->transform(), "HeadL", Type::HeadLight, Vector3(-0.6f, 0.55f, 2.15f));
    AddLamp(tpl->transform(), "HeadR", Type::HeadLight, Vector3(0.6f, 0.55f, 2.15f));
    AddLamp(tpl->transform(), "Brake", Type::BrakeLight, Vector3(-0.6f, 0.55f, -2.15f));
    // Added to the template before the spawn, because the test later looks the probe up on the
    // spawned car.
    tpl->AddComponent<CrashProbe>();
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->set_position(Vector3(0, 1.5f, 30));
    // The box is 2 m deep around z = 30, so the car meets its near face at z = 29. Its height of 3
    // around y = 1.5 makes it stand on the ground.
    wall->AddComponent<engine::BoxCollider>()->size = Vector3(20, 3, 2);

    TorvaCarControllerV* car = vehicle_test::SpawnCar(tpl, Vector3(0, 0.05f, 0));
    vehicle_test::StepSeconds(0.3f);
    car->lowBeamHeadLightsOn = true;
    auto lamp = [&](const char* n) {
        return car->transform()->Find(n)->GetComponent<TorvaCarControllerLight>();
    };
    auto* body = car->transform()->Find("Body")->GetComponent<engine::MeshFilter>();
    // A copy, not a reference: the dent changes the mesh's vertices, and a reference would change
    // along with them and hide the movement.
    const std::vector<Vector3> undamaged = body->mesh()->vertices;
    // Finds the largest shift of a single vertex in the mesh's own space. Vertices are paired by
    // index, so the mesh must keep their number and order.
    auto mostMoved = [&] {
        float most = 0;
        const std::vector<Vector3>& now = body->mesh()->vertices;
        for (size_t i = 0; i < now.size(); ++i) most = std::max(most, (now[i] - undamaged[i]).magnitude());
        return most;
    };
    // Gives the head lamps time to fade in. Without a lit lamp here, the dark one after the crash
    // would prove nothing.
    Frames(10);
    EXPECT_GT(lamp("HeadL")->_light->intensity, 1.0f);

    car->rigid()->set_velocity(Vector3(0, 0, 30));
    auto* probe = car->GetComponent<CrashProbe>();
    // The lamps start about 27 m from the wall, which takes some 0.9 s at 30 m/s, or about 45
    // frames of 1/50 s. The limit of 100 ends the loop if the car never arrives.
    for (int i = 0; i < 100 && probe->hits == 0; ++i) Frames(1);
    ASSERT_EQ(probe->hits, 1);
    EXPECT_GT(probe->lastImpulse, 40000.0f);
    EXPECT_EQ(car->damage.carController(), car);
    Frames(70);  // the dent eases in for about a second

    EXPECT_GT(mostMoved(), 0.2f);
    // The flag drops once the mesh has reached its dented shape, so the measurement above was
    // taken on the finished dent.
    EXPECT_FALSE(car->damage.deformingNow);
    EXPECT_TRUE(lamp("HeadL")->broken);
    EXPECT_TRUE(lamp("HeadR")->broken);
    // The low beam is still switched on, so the darkness comes from the break alone.
    EXPECT_FLOAT_EQ(lamp("HeadL")->_light->intensity, 0.0f);
    EXPECT_FALSE(lamp("Brake")->broken);  // the rear was nowhere near the wall

    car->Repair();
    int frames = 0;
    // Repair() only starts the work, and the frame step carries it on until it clears repairNow.
    // The limit keeps a repair that never ends from hanging the test.
    while (car->damage.repairNow && frames < 300) {
        Frames(1);
        ++frames;
    }
    EXPECT_GT(frames, 10);  // eased back, not snapped
    EXPECT_FALSE(car->damage.repairNow);
    EXPECT_TRUE(car->damage.repaired);
    EXPECT_LT(mostMoved(), 0.002f);
    EXPECT_FALSE(lamp("HeadL")->broken);
    EXPECT_FLOAT_EQ(lamp("HeadL")->strength, 100.0f);
    // The argument true includes inactive objects. Without it a wheel still switched off would be
    // left out of the list, and the check would pass without seeing it.
    for (auto* w : car->GetComponentsInChildren<TorvaCarControllerWheelCollider>(true))
        EXPECT_TRUE(w->gameObject()->activeSelf()) << w->gameObject()->name();
    EXPECT_FALSE(car->ESPBroken);
    EXPECT_TRUE(car->damage.detachedWheelCopies().empty());
    // A repaired lamp fades in from dark again, so it needs some frames before it is back near its
    // full intensity of 2.
    Frames(25);
    EXPECT_NEAR(lamp("HeadL")->_light->intensity, 2.0f, 0.05f);
}

// ---- the record's rules, on collisions built by hand ----------------------------------------------

engine::Collision Hit(GameObject* other, float impulse, const std::vector<Vector3>& points) {
    // Builds a collision with just the fields these tests need. The impulse points along -z, but
    // the vertex test expects the push to go toward the car's position, so here its size is what
    // counts. An impulse of 10000 gives a hit strength of 1.
    engine::Collision c;
    c.gameObject = other;
    c.impulse = Vector3(0, 0, -impulse);
    c.relativeVelocity = Vector3(0, 0, 10);
    for (Vector3 p : points) {
        engine::ContactPoint cp;
        cp.point = p;
        c.contacts.push_back(cp);
    }
    return c;
}

// Adds a template with one lamp and an empty wall object that serves only as the other side of a
// collision. Tests that need more parts must hang them on tpl before they call Car().
class DamageRules : public Damage {
protected:
    void SetUp() override {
        Damage::SetUp();
        tpl = vehicle_test::MakeCarTemplate();
        AddLamp(tpl->transform(), "Lamp", Type::HeadLight, Vector3(0.6f, 0.55f, 2.15f));
        wall = GameObject::Create("Wall");
    }
    // Spawns the car and lets physics run, which also gives detachable parts the step they need to
    // lock. Random vertex scatter is turned off so that the dents can be compared with exact
    // numbers. The record is bound by hand because no probe does it here.
    TorvaCarControllerV* Car() {
        TorvaCarControllerV* car = vehicle_test::SpawnCar(tpl, Vector3(0, 0.05f, 0));
        vehicle_test::StepSeconds(0.3f);
        car->damage.randomizeVertices = 0;
        car->damage.Initialize(car);
        return car;
    }
    // Gives the child's world position, which is what contact points use. The name must exist
    // under the car, since the result of Find is used unchecked.
    static Vector3 World(TorvaCarControllerV* car, const char* child) {
        return car->transform()->Find(child)->position();
    }
    GameObject* tpl = nullptr;
    GameObject* wall = nullptr;
};

TEST_F(DamageRules, CollisionStrengthHasAThresholdAndACap) {
    TorvaCarControllerV* car = Car();
    auto* lamp = car->transform()->Find("Lamp")->GetComponent<TorvaCarControllerLight>();
    ASSERT_EQ(car->damage.lights.size(), 1u);
    // The contact lies right on the lamp, so distance takes nothing off. The strength is impulse /
    // 10000, at most 10, and the lamp loses ten times that: 60000 gives 6 and a loss of 60, while
    // 500000 is cut from 50 to 10 and costs 100. Below 5000 nothing happens.
    struct Case {
        float impulse;
        bool damages;
        float lampLoss;
    } cases[] = {
        {4999, false, 0}, {5000, true, 5}, {60000, true, 60}, {100000, true, 100}, {500000, true, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.impulse);
        // Each row needs a whole lamp and an idle record. Otherwise the losses would add up, and
        // the third row would show 5 + 60 = 65.
        lamp->OnRepair();
        car->damage.repaired = true;
        car->damage.deformingNow = false;
        car->damage.OnCollision(Hit(wall, c.impulse, {World(car, "Lamp")}));
        EXPECT_FLOAT_EQ(100.0f - lamp->strength, c.lampLoss);
        EXPECT_EQ(car->damage.deformingNow, c.damages);
        EXPECT_EQ(car->damage.repaired, !c.damages);
    }

    // Layers outside the filter do nothing; a collision cancels a running repair.
    lamp->OnRepair();
    // Sets every layer bit except number 4, so the wall is ignored while it sits on that layer.
    car->damage.damageFilter = ~(1 << 4);
    wall->set_layer(4);
    car->damage.OnCollision(Hit(wall, 60000, {World(car, "Lamp")}));
    EXPECT_FLOAT_EQ(lamp->strength, 100.0f);
    wall->set_layer(0);
    // Set by hand to stand for a repair in progress, which the next hit must stop.
    car->damage.repairNow = true;
    car->damage.OnCollision(Hit(wall, 60000, {World(car, "Lamp")}));
    EXPECT_FALSE(car->damage.repairNow);
}

TEST_F(DamageRules, ContactPointsAreThinnedByTheResolution) {
    TorvaCarControllerV* car = Car();
    std::vector<Vector3> points;
    // The x value carries the index, 100 + i, so the check below can tell which points were kept.
    for (int i = 0; i < 13; ++i) points.push_back(Vector3(100.0f + i, 0, 0));  // far from the car
    // The kept indices show the stride: 6 at resolution 0, 4 at 30 and 1 at 100, where no point is
    // dropped. A negative resolution acts like 0. The first point is kept in each row.
    struct Case {
        int resolution;
        std::vector<int> kept;
    } cases[] = {{0, {0, 6, 12}},
                 {-5, {0, 6, 12}},
                 {30, {0, 4, 8, 12}},
                 {100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        car->damage.damageResolution = c.resolution;
        car->damage.OnCollision(Hit(wall, 20000, points));
        // The exact size also shows that a new collision replaces the points of the last one
        // instead of adding to them.
        ASSERT_EQ(car->damage.contactPoints.size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_FLOAT_EQ(car->damage.contactPoints[i].point.x, 100.0f + static_cast<float>(c.kept[i]));
    }
}

// A unit cube above the car: its corner (0.5, 0.5, 0.5) is hit from straight above.
TEST_F(DamageRules, VerticesArePushedTowardTheCarWithFalloffAndALimit) {
    // The radius is 0.5 m, and the shift is strength times falloff / 10. For 20000 at 0.25 m that
    // is 2 * 0.5 / 10 = 0.1 m. For 100000 at the contact it is 10 * 1 / 10 = 1 m, which
    // maximumDamage cuts to 0.5. A maximum of zero means no limit, and at 0.51 m the vertex is out
    // of reach.
    struct Case {
        const char* what;
        float impulse, distance, maximumDamage, moved;
    } cases[] = {
        {"half the radius away", 20000, 0.25f, 0.5f, 2.0f * 0.5f / 10.0f},
        {"at the contact point, capped", 100000, 0.0f, 0.5f, 0.5f},
        {"no cap", 100000, 0.0f, 0.0f, 1.0f},
        {"beyond the radius", 100000, 0.51f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This also replaces tpl and wall, so the car has to be made after it and no pointer from
        // an earlier pass may be used.
        SetUp();  // a fresh world per case
        TorvaCarControllerV* car = Car();
        GameObject* plate = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
        plate->transform()->SetParent(car->transform(), false);
        plate->transform()->set_localPosition(Vector3(0, 3.0f, 0));
        auto* mf = plate->GetComponent<engine::MeshFilter>();
        // Narrows the record to the cube's mesh, which is why index 0 below is certain to be the
        // cube.
        car->damage.GetMeshes({mf});
        car->damage.maximumDamage = c.maximumDamage;
        Vector3 corner = plate->transform()->TransformPoint(Vector3(0.5f, 0.5f, 0.5f));
        Vector3 contact = corner + Vector3(0, c.distance, 0);
        car->damage.OnCollision(Hit(wall, c.impulse, {contact}));
        ASSERT_EQ(car->damage.damagedMeshData.size(), 1u);
        const auto& before = car->damage.originalMeshData[0].meshVerts;
        const auto& after = car->damage.damagedMeshData[0].meshVerts;
        // The push runs from the contact point to the car's position, not from the vertex. At 0.25
        // m above the corner the two directions differ slightly.
        Vector3 towardCar = (car->transform()->position() - contact).normalized();
        // A cube mesh can hold several vertices at one corner, one for each face. They must all
        // move alike or the surface would tear open, and the count proves that at least one was
        // checked.
        int cornerCopies = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            // The stored vertices are in the mesh's own space, so both are taken to world space
            // before the shift is measured in metres.
            Vector3 moved =
                plate->transform()->TransformPoint(after[i]) - plate->transform()->TransformPoint(before[i]);
            if ((before[i] - Vector3(0.5f, 0.5f, 0.5f)).magnitude() < 1e-4f) {
                ++cornerCopies;
                EXPECT_NEAR(moved.magnitude(), c.moved, 1e-3f);
                if (c.moved > 0) {
                    EXPECT_NEAR(Vector3::Dot(moved.normalized(), towardCar), 1.0f, 1e-3f);
                }
            } else if (c.distance > 0) {
                EXPECT_LT(moved.magnitude(), 1e-5f);  // other corners lie beyond the radius
            }
        }
        EXPECT_GE(cornerCopies, 1);
        // The visible mesh follows in the frame step; in fast mode in one frame.
        car->damage.deformationMode = TorvaCarDamage::DeformationMode::Fast;
        Frames(1);
        EXPECT_EQ(mf->mesh()->vertices, after);
    }
}

TEST_F(DamageRules, WheelsShiftAndFallOffOnlyWithWheelDamageOn) {
    TorvaCarControllerV* car = Car();
    Wheel* front = car->FrontRightWheelCollider.get();
    ASSERT_TRUE(front);
    Vector3 rest = front->transform()->localPosition();
    // Taken once in world space and used for both hits below, while the wheel is still at its rest
    // position.
    Vector3 at = front->transform()->position();

    // Switched off: the frame step must not touch wheel targets that were never taken.
    car->damage.wheelDamage = false;
    car->damage.OnCollision(Hit(wall, 100000, {at, at}));
    Frames(60);
    EXPECT_TRUE(car->damage.damagedWheelData.empty());
    EXPECT_EQ(front->transform()->localPosition(), rest);
    EXPECT_TRUE(front->gameObject()->activeSelf());

    // On: two full-strength hits on the wheel move it 0.4 m, past the 0.25 m that tears it off.
    car->damage.wheelDamage = true;
    // Each of the two points has strength 10 and shifts the wheel by 0.2 m. The wheel comes off
    // inside this call, so the checks below need no frame in between.
    car->damage.OnCollision(Hit(wall, 100000, {at, at}));
    EXPECT_FALSE(front->gameObject()->activeSelf());
    EXPECT_TRUE(car->ESPBroken);
    ASSERT_EQ(car->damage.detachedWheelCopies().size(), 1u);
    // The real wheel is only switched off, so that a repair can bring it back. What falls away is
    // this copy, which has its own body and collider and no parent.
    GameObject* copy = car->damage.detachedWheelCopies()[0].get();
    EXPECT_TRUE(copy->GetComponent<engine::Rigidbody>());
    EXPECT_TRUE(copy->GetComponentInChildren<engine::MeshCollider>());
    EXPECT_FALSE(copy->transform()->parent());

    car->Repair();
    // The repair has to undo four things: the wheel's active state, its position, the ESP fault
    // and the loose copy.
    for (int i = 0; i < 300 && car->damage.repairNow; ++i) Frames(1);
    EXPECT_TRUE(front->gameObject()->activeSelf());
    EXPECT_LT(Vector3::Distance(front->transform()->localPosition(), rest), 0.002f);
    EXPECT_FALSE(car->ESPBroken);
    EXPECT_TRUE(car->damage.detachedWheelCopies().empty());
}

// A hood on a joint to the car body: loose at 35, off at 0, hidden 5 s later, and whole again
// after a repair, even one that a fast mode finishes in a frame.
TEST_F(DamageRules, BodyPartLoosensFallsOffAndComesBackWhole) {
    GameObject* hood = GameObject::Create("Hood");
    hood->transform()->SetParent(tpl->transform(), false);
    hood->transform()->set_localPosition(Vector3(0, 0.95f, 1.4f));
    hood->AddComponent<engine::Rigidbody>()->mass = 10.0f;
    hood->AddComponent<engine::BoxCollider>()->size = Vector3(1.6f, 0.05f, 1.2f);
    auto* j = hood->AddComponent<engine::ConfigurableJoint>();
    j->connectedBody = tpl->GetComponent<engine::Rigidbody>();
    // Half the hood's length of 1.2 m behind its centre, so the joint sits on the rear edge.
    j->anchor = Vector3(0, 0, -0.6f);
    j->xMotion = j->yMotion = j->zMotion = Motion::Locked;
    j->angularYMotion = j->angularZMotion = Motion::Locked;
    // Only the turn about x is left partly free, which makes the joint a hinge. The part must
    // remember this setting, since it locks the joint while the hood is firm.
    j->angularXMotion = Motion::Limited;
    hood->AddComponent<TorvaCarDetachablePart>();

    TorvaCarControllerV* car = Car();
    car->damage.deformationMode = TorvaCarDamage::DeformationMode::Fast;
    auto* part = car->transform()->Find("Hood")->GetComponent<TorvaCarDetachablePart>();
    ASSERT_EQ(car->damage.detachableParts.size(), 1u);
    ASSERT_EQ(car->damage.damageData.Hood.size(), 1u);
    Vector3 restLocal = part->transform()->localPosition();
    ASSERT_TRUE(part->joint);
    EXPECT_EQ(part->joint->angularXMotion, Motion::Locked);  // locked one physics step in
    EXPECT_EQ(part->jointProperties->jointMotionAngularX, Motion::Limited);
    EXPECT_FLOAT_EQ(part->joint->connectedMassScale, 0.0f);

    part->OnCollision(13.0f);  // 100 - 65 = 35
    EXPECT_EQ(part->joint->angularXMotion, Motion::Limited);
    EXPECT_FALSE(part->broken);
    // The damage summary is brought up to date in the frame step. The hood has lost 100 - 35 = 65.
    Frames(1);
    EXPECT_FLOAT_EQ(car->damage.damageData.GetPercentage(TorvaCarDetachablePart::DetachablePartType::Hood),
                    65.0f);

    car->damage.OnCollision(Hit(wall, 100000, {part->transform()->position()}));  // 35 - 50: off
    EXPECT_TRUE(part->broken);
    // The hit takes 10 * 5 = 50 from the remaining 35, and the result stops at zero instead of
    // going to -15.
    EXPECT_FLOAT_EQ(part->strength, 0.0f);
    EXPECT_FALSE(part->joint);
    EXPECT_FALSE(part->transform()->parent());
    // Just past the 5 s after which a fallen part is hidden.
    vehicle_test::StepSeconds(5.1f);
    EXPECT_FALSE(part->gameObject()->activeSelf());

    car->Repair();
    int frames = 0;
    while (car->damage.repairNow && frames < 10) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 2);  // re-hung, then restored and locked
    EXPECT_TRUE(car->damage.repaired);
    EXPECT_TRUE(part->gameObject()->activeSelf());
    EXPECT_FALSE(part->broken);
    EXPECT_FLOAT_EQ(part->strength, 100.0f);
    // The old joint went when the hood fell off, so the repair has to make a new one with the
    // remembered settings and tie it to this car's body.
    ASSERT_TRUE(part->joint);
    EXPECT_EQ(part->joint->angularXMotion, Motion::Locked);
    EXPECT_EQ(part->joint->connectedBody.get(), car->rigid());
    EXPECT_EQ(part->transform()->parent(), car->transform());
    // Back where it hung at the start (the joint has had a physics step since).
    EXPECT_LT(Vector3::Distance(part->transform()->localPosition(), part->jointProperties->orgLocalPosition),
              0.01f);
    // The remembered position has to match the one measured before the damage. Otherwise the check
    // above could pass with the hood hung in the wrong place.
    EXPECT_LT(Vector3::Distance(part->jointProperties->orgLocalPosition, restLocal), 0.01f);
    EXPECT_FLOAT_EQ(car->damage.damageData.hoodDamage, 0.0f);

    // Repaired before it vanished: it must stay.
    car->damage.OnCollision(Hit(wall, 100000, {part->transform()->position()}));
    // A whole part needs two such hits: 100 - 50 leaves it hanging at 50, and the second brings it
    // to 0. The contact point is read again because the hood may have moved.
    car->damage.OnCollision(Hit(wall, 100000, {part->transform()->position()}));
    ASSERT_TRUE(part->broken);
    car->Repair();
    for (int i = 0; i < 10 && car->damage.repairNow; ++i) Frames(1);
    // Longer than the 5 s delay, so a hide still pending from the fall would show up here. The
    // repair has to cancel it.
    vehicle_test::StepSeconds(6.0f);
    EXPECT_TRUE(part->gameObject()->activeSelf());
    EXPECT_FALSE(part->broken);
}

TEST_F(DamageRules, SummaryIsTheMeanLossPerPartType) {
    engine::LogCapture quiet;  // parts without joints warn
    GameObject* go = GameObject::Create("Parts");
    std::vector<engine::Ref<TorvaCarDetachablePart>> parts;
    // The first three belong to doors, with losses of 0, 30 and 60 and so a mean of 30. The last
    // is the only trunk part, and its loss of 60 is the mean.
    const float strengths[] = {100, 70, 40, 40};
    const TorvaCarDetachablePart::DetachablePartType types[] = {
        TorvaCarDetachablePart::DetachablePartType::Door, TorvaCarDetachablePart::DetachablePartType::Door,
        TorvaCarDetachablePart::DetachablePartType::Door, TorvaCarDetachablePart::DetachablePartType::Trunk};
    for (int i = 0; i < 4; ++i) {
        auto* p = go->AddComponent<TorvaCarDetachablePart>();
        p->strength = strengths[i];
        p->partType = types[i];
        parts.push_back(p);
    }
    TorvaCarDamageData data;
    // Asked before any parts are handed over, the summary must answer 0 instead of dividing by a
    // count of zero.
    EXPECT_FLOAT_EQ(data.GetPercentage(TorvaCarDetachablePart::DetachablePartType::Door), 0.0f);
    data.GetParts(parts);
    data.CalculateDamage();
    EXPECT_FLOAT_EQ(data.GetPercentage(TorvaCarDetachablePart::DetachablePartType::Door), 30.0f);
    EXPECT_FLOAT_EQ(data.GetPercentage(TorvaCarDetachablePart::DetachablePartType::Trunk), 60.0f);
    EXPECT_FLOAT_EQ(data.GetPercentage(TorvaCarDetachablePart::DetachablePartType::Hood), 0.0f);
    // 9 is used as a value that matches no part type, and such a value has to give 0 too.
    EXPECT_FLOAT_EQ(data.GetPercentage(static_cast<TorvaCarDetachablePart::DetachablePartType>(9)), 0.0f);
}

// A copy of a damaged car is a car of its own: its record starts unbound, with its own lists.
TEST_F(DamageRules, CopiedCarStartsWithItsOwnUnboundRecord) {
    TorvaCarControllerV* car = Car();
    ASSERT_EQ(car->damage.carController(), car);
    GameObject* copyGo = engine::Instantiate(car->gameObject());
    auto* copy = copyGo->GetComponent<TorvaCarControllerV>();
    // If the binding were copied along, hits on the new car would be worked out against the first
    // one.
    EXPECT_EQ(copy->damage.carController(), nullptr);
    ASSERT_EQ(copy->damage.lights.size(), 1u);
    // The list must point at the copy's own lamp. Comparing the roots catches an entry that still
    // leads to the first car, where a hit on the copy would break the wrong lamp.
    EXPECT_EQ(copy->damage.lights[0]->gameObject()->transform()->root(), copyGo->transform());
}

}  // namespace

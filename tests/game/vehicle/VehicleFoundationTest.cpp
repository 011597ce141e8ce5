// Inputs and settings, family helpers, base component, ground table, skid marks and wheel.
#include <gtest/gtest.h>

#include "VehicleTestWorld.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/TrailRenderer.h"
#include "game/TorvaCarController/Scripts/TorvaCarGetBounds.h"
#include "game/TorvaCarController/Scripts/TorvaCarGroundMaterials.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"
#include "game/TorvaCarController/Scripts/TorvaSkidmarksManager.h"

using engine::GameObject;
using engine::Vector3;
using namespace vehicle_test;

namespace {

// Both ends of the fixture call ResetAll, so objects left behind by one test cannot reach the
// next, even when an ASSERT ends a test early: gtest still runs TearDown after a fatal failure.
class VehicleFoundation : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }
};

// Looks at direct children only. Counting matters where Find is not enough: Find hands back a
// single match and would hide a second holder of the same name.
int CountChildrenNamed(engine::Transform* t, const std::string& name) {
    int n = 0;
    for (auto* c : t->children())
        if (c->name() == name) ++n;
    return n;
}

// ---- settings asset --------------------------------------------------------------------------------

TEST_F(VehicleFoundation, SettingsAssetLoadsOnceWithItsPresets) {
    TorvaCarSettings* a = TorvaCarSettings::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TorvaCarSettings::Instance(), a);
    EXPECT_GE(a->behaviorTypes.size(), 3u);  // the menu uses 0 and 2, the bots 1
    // The comparison is by address, so the getter has to hand out the element inside behaviorTypes
    // and not a copy of it.
    EXPECT_EQ(a->selectedBehaviorType(), &a->behaviorTypes[0]);
    ASSERT_NE(a->audioMixer, nullptr);
    EXPECT_FALSE(a->gearShiftingClips.empty());
    ASSERT_NE(a->bumpClip, nullptr);
    EXPECT_GT(a->bumpClip->length(), 0.0f);
    EXPECT_NE(a->wheelDeflateParticles.get(), nullptr);

    // With the override off there is no selected preset, even though the index still points at a
    // valid entry.
    a->overrideBehavior = false;
    EXPECT_EQ(a->selectedBehaviorType(), nullptr);
}

TEST_F(VehicleFoundation, PresetIndexOutsideTheListIsRefusedWithAnError) {
    TorvaCarSettings* s = TorvaCarSettings::Instance();
    ASSERT_NE(s, nullptr);
    engine::LogCapture log;
    // The three indexes are one below the list, the first one past its end and one far outside.
    // Taking the size from the list keeps the middle case on the boundary when presets are added.
    for (int index : {-1, static_cast<int>(s->behaviorTypes.size()), 99}) {
        s->behaviorSelectedIndex = index;
        EXPECT_EQ(s->selectedBehaviorType(), nullptr) << index;
        EXPECT_EQ(s->GetBehaviorType(index), nullptr) << index;
    }
    // Three indexes, each asked for through two getters, and every refusal logs its own error: 3 x
    // 2 = 6.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 6);
}

TEST_F(VehicleFoundation, NewPresetHasTheDefaultSteeringCurve) {
    TorvaCarSettings::BehaviorType p;
    ASSERT_NE(p.steeringCurve, nullptr);
    ASSERT_EQ(p.steeringCurve->length(), 5);
    // Each pair is a key's time and its value. The value is read back through Evaluate at the
    // key's own time, where the shape of the curve between keys plays no part.
    const float keys[5][2] = {{0, 40}, {50, 20}, {100, 11}, {150, 6}, {200, 5}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ((*p.steeringCurve)[i].time, keys[i][0]);
        EXPECT_FLOAT_EQ(p.steeringCurve->Evaluate(keys[i][0]), keys[i][1]);
    }
    EXPECT_FLOAT_EQ(p.gearShiftingDelayMaximum, 0.15f);
    EXPECT_FLOAT_EQ(p.sidewaysAsymptoteValue, 0.75f);
}

TEST_F(VehicleFoundation, MissingAssetsAreReportedOnceAndTheCarStaysStill) {
    // An empty content folder: neither the settings nor the ground table exists.
    auto empty = std::filesystem::temp_directory_path() / "vehicle_test_empty_content";
    std::filesystem::create_directories(empty);
    // The root has to change before anything asks for the settings. The checks below are all
    // EXPECTs, so a failed one still lets the test run on to the last line, which puts the real
    // content root back for the tests that follow.
    engine::Resources::SetContentRoot(empty);
    // Capturing starts before the template is built, so errors raised while the car is put
    // together count as well as those from its frames.
    engine::LogCapture log;
    GameObject* ground = MakeGround("Ground", 20, 20, 60, 60, 0, "PhysicMaterials/Asphalt");
    (void)ground;
    GameObject* tpl = MakeCarTemplate();
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    Drive(car, 1.0f);
    StepSeconds(2.0f);
    EXPECT_EQ(TorvaCarSettings::Instance(), nullptr);
    EXPECT_EQ(TorvaCarGroundMaterials::Instance(), nullptr);
    // The car runs for 100 frames and the test itself asks for the settings once more, yet one
    // error is expected: a failed load must not be reported again on each request.
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "TorvaCar_Settings"), 1);
    EXPECT_LT(car->rigid()->velocity().magnitude(), 0.5f);
    engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
}

// ---- presets applied by the base component ------------------------------------------------------------

struct PresetCase {
    const char* name;
    bool inverted;
};

// The car has a Rigidbody but no wheels and no frame is stepped, so the values checked come from
// the field defaults and the one SetBehavior call alone.
TEST_F(VehicleFoundation, DefaultPresetOnADefaultCarGivesTheDocumentedValues) {
    GameObject* go = GameObject::Create("Car");
    go->AddComponent<engine::Rigidbody>();
    auto* car = go->AddComponent<TorvaCarControllerV>();
    TorvaCarSettings::BehaviorType preset;
    car->SetBehavior(car, &preset);
    EXPECT_FLOAT_EQ(car->steeringSensitivityFactor, 1.0f);
    EXPECT_FLOAT_EQ(car->highspeedsteerAngle, 20.0f);  // 5 raised into [20, 40]
    EXPECT_FLOAT_EQ(car->highspeedsteerAngleAtspeed, 120.0f);
    EXPECT_FLOAT_EQ(car->counterSteeringFactor, 0.5f);
    EXPECT_FLOAT_EQ(car->steerHelperLinearVelStrength, 0.1f);
    EXPECT_FLOAT_EQ(car->tractionHelperStrength, 0.1f);
    EXPECT_FLOAT_EQ(car->antiRollFrontHorizontal, 1000.0f);
    EXPECT_FLOAT_EQ(car->antiRollRearHorizontal, 1000.0f);
    EXPECT_FLOAT_EQ(car->gearShiftingDelay, 0.15f);
    // This value goes to the Rigidbody and not to a field of the car, which is why the car cannot
    // be built without one here.
    EXPECT_FLOAT_EQ(car->rigid()->angularDrag, 0.1f);
    EXPECT_EQ(car->steerAngleCurve, preset.steeringCurve);  // shared, not copied
}

TEST_F(VehicleFoundation, PresetRangesClampAndTheMinimumWinsWhenInverted) {
    GameObject* go = GameObject::Create("Car");
    go->AddComponent<engine::Rigidbody>();
    auto* car = go->AddComponent<TorvaCarControllerV>();
    car->antiRollFrontHorizontal = 5000.0f;  // above the minimum: kept
    car->antiRollRearHorizontal = 10.0f;     // below: raised
    // Taken before SetBehavior, so the later comparison can tell the car's own curve object from
    // the preset's.
    auto ownCurve = car->steerAngleCurve;
    TorvaCarSettings::BehaviorType p;
    p.steeringType = TorvaCarSettings::BehaviorType::SteeringType::Simple;
    // The ranges are inverted on purpose. A clamp that applied the maximum last would give 0.2
    // here, while the expected 0.9 needs the minimum to have the final word; the high-speed angle
    // likewise goes from 5 to 30 and not to 10.
    p.steeringSensitivityMinimum = 0.9f;
    p.steeringSensitivityMaximum = 0.2f;
    p.counterSteeringMinimum = 0.8f;
    p.counterSteeringMaximum = 0.3f;
    p.highSpeedSteerAngleMinimum = 30.0f;
    p.highSpeedSteerAngleMaximum = 10.0f;
    // A negative maximum would drag the delay to -1 if it were the only limit. The expected 0
    // shows a lower bound of zero that wins over it.
    p.gearShiftingDelayMaximum = -1.0f;
    car->SetBehavior(car, &p);
    EXPECT_FLOAT_EQ(car->steeringSensitivityFactor, 0.9f);
    EXPECT_FLOAT_EQ(car->counterSteeringFactor, 0.8f);
    EXPECT_FLOAT_EQ(car->highspeedsteerAngle, 30.0f);
    EXPECT_FLOAT_EQ(car->gearShiftingDelay, 0.0f);
    EXPECT_FLOAT_EQ(car->antiRollFrontHorizontal, 5000.0f);
    EXPECT_FLOAT_EQ(car->antiRollRearHorizontal, 1000.0f);
    EXPECT_EQ(car->steerAngleCurve, ownCurve);  // Simple leaves the car's curve alone

    car->SetBehavior(car, nullptr);  // no preset: no change
    EXPECT_FLOAT_EQ(car->counterSteeringFactor, 0.8f);
}

// ---- audio-source factory ----------------------------------------------------------------------------

TEST_F(VehicleFoundation, AudioSourcesShareOneHolderUnderTheCar) {
    GameObject* car = GameObject::Create("Car");
    car->transform()->set_position(Vector3(5, 0, 5));
    auto clip = engine::Resources::Load<engine::AudioClip>("audio/horn");
    auto mixer = TorvaCarSettings::Instance()->audioMixer;
    // The two calls use different overloads: this one takes a mixer group and no offset, the next
    // takes a local offset and no mixer, so its source must end up with a null group.
    auto* a = TorvaCarControllerCore::NewAudioSource(mixer, car, "A", 0, 0, 0.5f, clip, true, true, false);
    auto* b = TorvaCarControllerCore::NewAudioSource(car, Vector3(0, 1, 2), "B", 1, 10, 1.0f, clip, false, false,
                                                     false);
    // The first call has to create the holder and the second has to find it again. Two holders
    // would mean that every new sound adds another child to the car.
    ASSERT_EQ(CountChildrenNamed(car->transform(), "All Audio Sources"), 1);
    engine::Transform* holder = car->transform()->Find("All Audio Sources");
    EXPECT_EQ(a->transform()->parent(), holder);
    EXPECT_EQ(b->transform()->parent(), holder);
    EXPECT_EQ(a->spatialBlend(), 0.0f);  // both distances 0: 2D
    EXPECT_EQ(b->spatialBlend(), 1.0f);
    EXPECT_EQ(a->outputAudioMixerGroup(), mixer);
    EXPECT_EQ(b->outputAudioMixerGroup(), nullptr);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_FALSE(b->playOnAwake());
    EXPECT_FLOAT_EQ(a->dopplerLevel(), 0.5f);
    EXPECT_EQ(b->transform()->localPosition(), Vector3(0, 1, 2));
    // Without an offset the source sits exactly at the car, which was moved to (5, 0, 5) so that a
    // source left at the world origin would show up.
    EXPECT_EQ(a->transform()->position(), Vector3(5, 0, 5));
}

TEST_F(VehicleFoundation, OneShotWithoutClipIsGoneAtTheEndOfTheFrame) {
    GameObject* car = GameObject::Create("Car");
    auto* s = TorvaCarControllerCore::NewAudioSource(car, "Bump", 5, 50, 1, nullptr, false, true, true);
    ASSERT_NE(s, nullptr);
    // The Ref turns false once the source is destroyed, while the raw pointer must not be used
    // after the step below.
    engine::Ref<engine::AudioSource> ref = s;
    s->set_pitch(0.95f);  // still safe this frame
    engine::PlayerLoop::Step(1, 0.02f);
    EXPECT_FALSE(ref);
}

// ---- singleton and bounds -----------------------------------------------------------------------------

class ProbeSingleton : public TorvaSingleton<ProbeSingleton> {
    ENGINE_COMPONENT(ProbeSingleton)
};

TEST_F(VehicleFoundation, SingletonMakesOneInstanceAndAnotherAfterDestruction) {
    ProbeSingleton* a = ProbeSingleton::Instance();
    EXPECT_EQ(ProbeSingleton::Instance(), a);
    // The object is named after its type, and the name keeps the namespace qualifier. The
    // skid-mark manager further down lies in the global namespace and so has a plain name.
    EXPECT_EQ(a->gameObject()->name(), "(anonymous namespace)::ProbeSingleton");
    EXPECT_EQ(engine::FindObjectsOfType<ProbeSingleton>().size(), 1u);
    // The step lets the destruction finish before Instance is asked again; the single object found
    // afterwards is therefore the new one and not the old one still waiting to go.
    engine::Object::Destroy(a->gameObject());
    engine::PlayerLoop::Step(1, 0.02f);
    ProbeSingleton* b = ProbeSingleton::Instance();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine::FindObjectsOfType<ProbeSingleton>().size(), 1u);
    EXPECT_EQ(TorvaSkidmarksManager::Instance()->gameObject()->name(), "TorvaSkidmarksManager");
}

TEST_F(VehicleFoundation, BoundsCountRenderersButNotTrailsOrParticles) {
    GameObject* root = GameObject::Create("Wheel");
    GameObject* a = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    a->transform()->SetParent(root->transform(), false);
    a->transform()->set_localPosition(Vector3(0.5f, 0, 0));  // x in [0, 1]
    GameObject* trail = GameObject::Create("Trail");
    trail->transform()->SetParent(root->transform(), false);
    trail->transform()->set_localPosition(Vector3(50, 0, 0));
    trail->AddComponent<engine::TrailRenderer>()->AddPosition(Vector3(90, 0, 0));
    // The centre stays in the middle of the cube's [0, 1]. Were the trail point at x = 90 counted,
    // the box would reach from 0 to 90 and the centre would lie near 45.
    EXPECT_NEAR(TorvaCarGetBounds::GetBoundsCenter(root->transform()).x, 0.5f, 1e-5f);

    GameObject* b = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    b->transform()->SetParent(root->transform(), false);
    b->transform()->set_localPosition(Vector3(3.5f, 0, 0));  // x in [3, 4]
    // The two cubes together span [0, 4], so the centre is 2 although nothing is drawn there. Half
    // that width also gives the lower limit of 2 for the largest extent on the next line.
    EXPECT_NEAR(TorvaCarGetBounds::GetBoundsCenter(root->transform()).x, 2.0f, 1e-5f);
    EXPECT_GE(TorvaCarGetBounds::MaxBoundsExtent(root->transform()), 2.0f);
    // Both cubes have the same size, so this fixes the tie: the mesh found first is kept and an
    // equal one does not replace it.
    EXPECT_EQ(TorvaCarGetBounds::GetBiggestMesh(root->transform()), a->GetComponent<engine::MeshFilter>());

    GameObject* bare = GameObject::Create("Bare");
    // With no renderer below the transform the helpers fall back to zero and null, so callers must
    // be ready for a null mesh.
    EXPECT_EQ(TorvaCarGetBounds::GetBoundsCenter(bare->transform()), Vector3::zero());
    EXPECT_EQ(TorvaCarGetBounds::MaxBoundsExtent(bare->transform()), 0.0f);
    EXPECT_EQ(TorvaCarGetBounds::GetBiggestMesh(bare->transform()), nullptr);
}

// ---- builder -------------------------------------------------------------------------------------------

TEST_F(VehicleFoundation, BuilderMakesWheelsFromTheModels) {
    // The template has already run CreateWheelColliders, so the checks below read its finished
    // result.
    GameObject* tpl = MakeCarTemplate();
    auto* car = tpl->GetComponent<TorvaCarControllerV>();
    ASSERT_TRUE(car->FrontLeftWheelCollider && car->FrontRightWheelCollider && car->RearLeftWheelCollider &&
                car->RearRightWheelCollider);
    EXPECT_EQ(car->FrontLeftWheelCollider->name(), "FL");
    EXPECT_EQ(car->RearRightWheelCollider->name(), "RR");
    EXPECT_EQ(car->FrontLeftWheelCollider->transform()->parent()->name(), "Wheel Colliders");
    auto* c = car->FrontLeftWheelCollider->wheelCollider();
    ASSERT_NE(c, nullptr);
    // The radius is measured from the model: the template's wheel cylinder is 0.66 across, which
    // gives 0.33.
    EXPECT_NEAR(c->radius, 0.33f, 1e-3f);
    EXPECT_FLOAT_EQ(c->suspensionSpring.spring, 40000.0f);
    EXPECT_FLOAT_EQ(c->suspensionSpring.damper, 1500.0f);
    EXPECT_FLOAT_EQ(c->suspensionDistance, 0.2f);
    EXPECT_FLOAT_EQ(c->mass, 40.0f);
    EXPECT_FLOAT_EQ(c->forwardFriction.asymptoteValue, 0.6f);
    EXPECT_FLOAT_EQ(c->sidewaysFriction.extremumSlip, 0.25f);
    EXPECT_NEAR(car->FrontLeftWheelCollider->transform()->localPosition().x, -0.8f, 1e-4f);

    GameObject* bare = GameObject::Create("NoModels");
    auto* none = bare->AddComponent<TorvaCarControllerV>();
    engine::LogCapture log;
    // No wheel models are assigned here. The builder has to give up before it creates the parent
    // object, or an empty "Wheel Colliders" child would be left on the car.
    none->CreateWheelColliders();
    EXPECT_TRUE(log.Contains("You haven't choosen your Wheel Models"));
    EXPECT_EQ(bare->transform()->Find("Wheel Colliders"), nullptr);
}

// ---- skid-mark ring ------------------------------------------------------------------------------------

TorvaCarSkidmarks* NewMarks(int maxMarks = 1024) {
    // The object is kept inactive while maxMarks is set, so that the component's start-up, which
    // runs on activation, already sees the wanted ring size.
    GameObject* go = GameObject::Create("Marks");
    go->SetActive(false);
    auto* m = go->AddComponent<TorvaCarSkidmarks>();
    m->maxMarks = maxMarks;
    go->SetActive(true);
    return m;
}

TEST_F(VehicleFoundation, SkidMarkSectionsAreRefusedOrJoinedAsWritten) {
    TorvaCarSkidmarks* m = NewMarks();
    const Vector3 up = Vector3::up();
    struct Case {
        const char* what;
        Vector3 pos;
        Vector3 normal;
        float intensity;
        int last;
        int expected;  // -2: the index the ring hands out next
    };
    // The rows run in order on one ring and build on each other. The strip starts at z = 5 as
    // index 0; 5.1 is accepted as 1 although only 0.1 away, because its predecessor is index 0;
    // 5.3 is 0.2 from section 1 and gets the old index 1 back; 5.6 is 0.5 away and becomes 2.
    const Case cases[] = {
        {"negative intensity", {5, 0, 5}, up, -0.1f, -1, -1},
        {"zero position", {0, 0, 0}, up, 0.5f, -1, -1},
        {"zero normal", {5, 0, 5}, {0, 0, 0}, 0.5f, -1, -1},
        {"strip start", {5, 0, 5}, up, 3.0f, -1, 0},
        {"index 0 skips the distance test", {5, 0, 5.1f}, up, 0.5f, 0, 1},
        {"too close to section 1", {5, 0, 5.3f}, up, 0.5f, 1, 1},
        {"far enough", {5, 0, 5.6f}, up, 0.5f, 1, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(m->AddSkidMark(c.pos, c.normal, c.intensity, 0.3f, c.last), c.expected) << c.what;
    EXPECT_FLOAT_EQ(m->Section(0).intensity, 1.0f);            // stored at most 1
    EXPECT_NEAR(m->Section(0).pos.y, 0.02f, 1e-6f);            // lifted by the ground offset
    // A strip's first section has no direction of its own, so its left and right edges can be set
    // only when the next section arrives. Their distance is the width of 0.3 passed in.
    EXPECT_NEAR((m->Section(0).posl - m->Section(0).posr).magnitude(), 0.3f, 1e-4f);  // edges from its successor
    m->Rebuild();
    // Each joined section adds four vertices, and section 0 has no predecessor to join: 2 x 4 = 8.
    EXPECT_EQ(m->mesh->vertexCount(), 8);  // sections 1 and 2 each close a quad
    m->Clean();
    // After Clean the numbering starts over, so an index that a caller kept from before no longer
    // means the same section.
    EXPECT_EQ(m->AddSkidMark(Vector3(7, 0, 7), up, 0.5f, 0.3f, -1), 0);
}

TEST_F(VehicleFoundation, SkidMarkRingOverwritesTheOldestAndLeavesGapsOpen) {
    TorvaCarSkidmarks* m = NewMarks(8);
    int last = -1;
    // The sections lie 0.5 apart, far enough to pass the distance test, and each is chained to the
    // index returned for the one before.
    for (int i = 0; i < 8; ++i) last = m->AddSkidMark(Vector3(5, 0, 5 + 0.5f * i), Vector3::up(), 1, 0.3f, last);
    m->Rebuild();
    // Seven joins, but the one whose predecessor sits a whole ring behind is left out.
    EXPECT_EQ(m->mesh->vertexCount(), 4 * 6);
    // The 9th goes into slot 0, over the strip's first section.
    last = m->AddSkidMark(Vector3(5, 0, 9.0f), Vector3::up(), 1, 0.3f, last);
    // Indexes go on counting past the ring size: the ninth section is number 8 but is stored in
    // slot 8 % 8 = 0. What callers hold is a running number, not a slot.
    EXPECT_EQ(last, 8);
    EXPECT_NEAR(m->skidmarks[0].pos.z, 9.0f, 1e-5f);
    m->Rebuild();
    // Slot 0 now holds the newest section and the old first one is gone, so there are still eight
    // live sections and again six quads.
    EXPECT_EQ(m->mesh->vertexCount(), 4 * 6);
    // A jump of more than 1 m: the quad counts but stays degenerate.
    m->AddSkidMark(Vector3(5, 0, 12.0f), Vector3::up(), 1, 0.3f, last);
    // The new section is at z = 12 and its predecessor at z = 9, a gap of 3 m. Its quad keeps its
    // place in the vertex count, but its corners stay at zero so that no long streak is drawn.
    m->Rebuild();
    const auto& v = m->mesh->vertices;
    ASSERT_EQ(v.size(), 4u * 6u);
    int degenerate = 0;
    // Walks the vertices one quad, that is four entries, at a time and looks at the first and the
    // last corner; a quad left at zero has both at the origin.
    for (size_t q = 0; q + 3 < v.size(); q += 4)
        if (v[q] == Vector3::zero() && v[q + 3] == Vector3::zero()) ++degenerate;
    EXPECT_EQ(degenerate, 1);
}

TEST_F(VehicleFoundation, ManagerMakesOneMeshPerGroundAndRefusesAGroundChange) {
    TorvaSkidmarksManager* mgr = TorvaSkidmarksManager::Instance();
    size_t n = TorvaCarGroundMaterials::Instance()->frictions.size();
    // There is one mark object per entry of the ground table, in the same order, so a ground index
    // can be used directly as an index into skidmarks.
    ASSERT_EQ(mgr->skidmarks.size(), n);
    EXPECT_EQ(mgr->skidmarks[0]->gameObject()->name(), "AsphaltSkidmarks(Clone)_Asphalt");
    EXPECT_EQ(mgr->skidmarks[1]->gameObject()->name(), "GrassSkidmarks(Clone)_Grass");
    EXPECT_EQ(mgr->AddSkidMark(Vector3(5, 0, 5), Vector3::up(), 1, 0.3f, -1, 0), 0);
    // The same call is made twice. The first is refused with -1 because the previous mark lay on
    // ground 0, which ends the strip; the second finds the ground unchanged and starts at index 0
    // of the grass ring. An index from one ring is thus never joined to a section in another.
    EXPECT_EQ(mgr->AddSkidMark(Vector3(5, 0, 6), Vector3::up(), 1, 0.3f, -1, 1), -1);  // ground changed
    EXPECT_EQ(mgr->AddSkidMark(Vector3(5, 0, 6), Vector3::up(), 1, 0.3f, -1, 1), 0);
    EXPECT_EQ(mgr->skidmarksIndexes[1], 0);
}

// ---- wheel on the ground -------------------------------------------------------------------------------

class VehicleOnGround : public VehicleFoundation {
protected:
    void SetUp() override {
        // The base SetUp resets the engine and so has to come before any object of this scene is
        // made.
        VehicleFoundation::SetUp();
        MakeGround("Asphalt", 20, 20, 80, 80, 0, "PhysicMaterials/Asphalt");
        MakeGround("Grass", -40, 20, 30, 30, 0, "PhysicMaterials/Grass");
        tpl = MakeCarTemplate();
    }
    GameObject* tpl = nullptr;
};

TEST_F(VehicleOnGround, WheelTakesTheStiffnessOfTheGroundUnderIt) {
    TorvaCarControllerV* onAsphalt = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    TorvaCarControllerV* onGrass = SpawnCar(tpl, Vector3(-40, 0.05f, 20));
    // The cars spawn 5 cm above the ground; 25 frames give them time to drop and settle before
    // contact, friction and slip are read.
    StepSeconds(0.5f);
    auto* grounds = TorvaCarGroundMaterials::Instance();
    const auto& grass = grounds->frictions[1];
    auto* a = onAsphalt->FrontLeftWheelCollider.get();
    auto* g = onGrass->FrontLeftWheelCollider.get();
    EXPECT_EQ(a->groundIndex(), 0);
    EXPECT_EQ(g->groundIndex(), 1);
    EXPECT_FLOAT_EQ(a->wheelCollider()->forwardFriction.stiffness, 1.0f);
    // The expected values come from the table itself, so tuning the grass entry does not break the
    // test.
    EXPECT_FLOAT_EQ(g->wheelCollider()->forwardFriction.stiffness, grass.forwardStiffness);
    EXPECT_FLOAT_EQ(g->wheelCollider()->sidewaysFriction.stiffness, grass.sidewaysStiffness);
    EXPECT_FLOAT_EQ(g->wheelCollider()->wheelDampingRate, grass.damp);
    EXPECT_EQ(g->audioClip, grass.groundSound);
    // The preset's curve values went to every wheel at its start.
    EXPECT_FLOAT_EQ(a->wheelCollider()->sidewaysFriction.asymptoteValue,
                    TorvaCarSettings::Instance()->behaviorTypes[0].sidewaysAsymptoteValue);
    // Resting cars do not slide.
    EXPECT_LT(a->totalSlip, 0.05f);
    EXPECT_FALSE(onAsphalt->driftingNow);
}

TEST_F(VehicleOnGround, GroundLookUpTakesTheLastMatchingEntry) {
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(-40, 0.05f, 20));
    StepSeconds(0.2f);
    auto* grounds = TorvaCarGroundMaterials::Instance();
    auto grass = grounds->frictions[1].groundMaterial;
    // Entries 1 and 3 now share one material. The answer 3 shows that the search runs on after its
    // first match, so of two entries with the same material the later one counts.
    grounds->frictions[3].groundMaterial = grass;
    EXPECT_EQ(car->RearLeftWheelCollider->GetGroundMaterialIndex(), 3);
    grounds->frictions[1].groundMaterial = grounds->frictions[3].groundMaterial = nullptr;
    EXPECT_EQ(car->RearLeftWheelCollider->GetGroundMaterialIndex(), 0);  // no match: default ground
    car->transform()->set_position(Vector3(-40, 30, 20));                  // in the air
    // The step lets the wheel notice that it has left the ground. Its lastSkidmark then goes back
    // to -1, so that after landing a new strip begins and no mark is drawn across the jump.
    engine::PlayerLoop::Step(1, 0.02f);
    EXPECT_EQ(car->RearLeftWheelCollider->GetGroundMaterialIndex(), 0);
    EXPECT_EQ(car->RearLeftWheelCollider->lastSkidmark, -1);
}

TEST_F(VehicleOnGround, CarSoundsLiveUnderItsAllAudioSourcesChild) {
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    engine::PlayerLoop::Step(1, 0.02f);
    ASSERT_EQ(CountChildrenNamed(car->transform(), "All Audio Sources"), 1);
    engine::Transform* holder = car->transform()->Find("All Audio Sources");
    // One skid source for each of the four wheels; the wheels' sounds hang under the car's shared
    // holder and not under the wheels.
    EXPECT_EQ(CountChildrenNamed(holder, "Skid Sound AudioSource"), 4);
    for (auto* c : holder->children()) EXPECT_NE(c->GetComponent<engine::AudioSource>(), nullptr);
}

TEST_F(VehicleOnGround, SlidingWheelsLayMarksUnderThemAndRollingOnesDoNot) {
    TorvaCarControllerV* rolling = SpawnCar(tpl, Vector3(10, 0.05f, 10));
    // At a yaw of 90 degrees this car points along x, so the push along z below goes straight
    // across its wheels.
    TorvaCarControllerV* sliding = SpawnCar(tpl, Vector3(40, 0.05f, 10), 90.0f);
    StepSeconds(0.3f);
    // Both move at 12 m/s: one along its wheels, one sideways.
    rolling->rigid()->set_velocity(Vector3(0, 0, 12));
    sliding->rigid()->set_velocity(Vector3(0, 0, 12));
    StepSeconds(0.4f);
    auto* mgr = TorvaSkidmarksManager::Instance();
    TorvaCarSkidmarks* asphalt = mgr->skidmarks[0].get();
    ASSERT_GT(asphalt->numMarks, 0);
    EXPECT_GT(sliding->RearLeftWheelCollider->totalSlip, 0.25f);
    EXPECT_EQ(rolling->RearLeftWheelCollider->lastSkidmark, -1);
    float rollingX = rolling->transform()->position().x;
    int nearSliding = 0;
    for (int k = 0; k < asphalt->numMarks; ++k) {
        const auto& s = asphalt->Section(k);
        // The cars stand 30 m apart in x, at 10 and 40, and are pushed along z, so 3 m is wide
        // enough to hold one car's wheels and narrow enough to tell whose mark it is.
        EXPECT_GT(std::abs(s.pos.x - rollingX), 3.0f) << "a mark under the rolling car";
        if (std::abs(s.pos.x - sliding->transform()->position().x) < 3.0f) ++nearSliding;
        EXPECT_NEAR(s.pos.y, 0.02f, 0.05f);  // on the ground
    }
    // Every mark has to lie under the sliding car, which also catches marks left at some third
    // place that the check against the rolling car would let pass.
    EXPECT_EQ(nearSliding, asphalt->numMarks);
}

// ---- wheel requests ------------------------------------------------------------------------------------

TEST_F(VehicleOnGround, SteeringFollowsTheAckermannFactorsAndToe) {
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    engine::PlayerLoop::Step(1, 0.02f);
    auto* fl = car->FrontLeftWheelCollider.get();
    auto* fr = car->FrontRightWheelCollider.get();
    struct Case {
        float input, angle, toe, left, right;
    };
    // In a right turn the right wheel is the inner one and turns further: 40 x 1.153 = 46.12,
    // against 40 x 0.921 = 36.84 on the left. Input -1 swaps the two and flips their signs. Toe
    // has opposite signs on the two sides, so 1.5 gives 1.5 left and -1.5 right.
    const Case cases[] = {
        {1.0f, 40.0f, 0.0f, 36.84f, 46.12f},
        {-1.0f, 40.0f, 0.0f, -46.12f, -36.84f},
        {0.0f, 40.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 40.0f, 1.5f, 1.5f, -1.5f},
    };
    for (const Case& c : cases) {
        fl->toe = fr->toe = c.toe;
        fl->ApplySteering(c.input, c.angle);
        fr->ApplySteering(c.input, c.angle);
        EXPECT_NEAR(fl->wheelCollider()->steerAngle, c.left, 0.01f) << c.input << " " << c.toe;
        EXPECT_NEAR(fr->wheelCollider()->steerAngle, c.right, 0.01f) << c.input << " " << c.toe;
    }
}

TEST_F(VehicleOnGround, SmallTorquesAreZeroAndOverSpeedCutsTheMotor) {
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    engine::PlayerLoop::Step(1, 0.02f);
    auto* w = car->RearLeftWheelCollider.get();
    // With ABS off the brake request reaches the collider unchanged, so only the small-torque
    // limit is being tested.
    car->ABS = false;
    struct Case {
        float request, motor, brake;
    };
    // The limit is exclusive: a request of exactly 1, of either sign, becomes 0, while 1.5 passes
    // through in full and is not reduced by 1.
    for (const Case& c : {Case{1.0f, 0, 0}, Case{-1.0f, 0, 0}, Case{1.5f, 1.5f, 1.5f}, Case{300, 300, 300}}) {
        w->ApplyMotorTorque(c.request);
        w->ApplyBrakeTorque(c.request);
        EXPECT_FLOAT_EQ(w->wheelCollider()->motorTorque, c.motor) << c.request;
        EXPECT_FLOAT_EQ(w->wheelCollider()->brakeTorque, c.brake) << c.request;
    }
    car->speed = car->maxspeed + 1;
    w->ApplyMotorTorque(300);
    EXPECT_EQ(w->wheelCollider()->motorTorque, 0.0f);
    // The speed goes back under the limit first, so that the stopped engine is the only reason
    // left for the zero torque.
    car->speed = 0;
    car->engineRunning = false;
    w->ApplyMotorTorque(300);
    EXPECT_EQ(w->wheelCollider()->motorTorque, 0.0f);
}

TEST_F(VehicleOnGround, HandbrakeSoftensTheRearSidewaysGripAboveThreeQuarters) {
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    car->canControl = false;  // the input step then holds the handbrake at 1
    StepSeconds(0.1f);
    auto* rear = car->RearLeftWheelCollider.get();
    auto* front = car->FrontLeftWheelCollider.get();
    // Only the rear axle loses sideways grip; the front wheel keeps 1.0 under the same full
    // handbrake.
    EXPECT_FLOAT_EQ(rear->wheelCollider()->sidewaysFriction.stiffness, 0.75f);
    EXPECT_FLOAT_EQ(front->wheelCollider()->sidewaysFriction.stiffness, 1.0f);
    // Exactly 0.75 keeps full grip.
    car->canControl = true;
    // Marks the inputs as set from outside, so the 0.75 written next is still there when the
    // wheels read it during the step.
    car->externalController = true;
    car->handbrakeInput = 0.75f;
    engine::PlayerLoop::Step(1, 0.02f);
    EXPECT_FLOAT_EQ(rear->wheelCollider()->sidewaysFriction.stiffness, 1.0f);
}

TEST_F(VehicleOnGround, DeflatingTwiceAndInflatingASoundTyreChangeNothing) {
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    engine::PlayerLoop::Step(1, 0.02f);
    auto* w = car->FrontRightWheelCollider.get();
    float r = w->wheelCollider()->radius;
    // Inflating a tyre that is not flat must be ignored. Undoing the 0.8 factor blindly would
    // enlarge the wheel from 0.33 to about 0.41.
    w->Inflate();
    EXPECT_FLOAT_EQ(w->wheelCollider()->radius, r);
    w->Deflate();
    w->Deflate();
    EXPECT_TRUE(w->deflated);
    // The factor is applied once for the two calls: 0.33 becomes 0.264, where a second shrink
    // would give about 0.211.
    EXPECT_FLOAT_EQ(w->wheelCollider()->radius, r * 0.8f);
    StepSeconds(0.1f);
    EXPECT_FLOAT_EQ(w->wheelCollider()->forwardFriction.stiffness, 0.5f);
    ASSERT_TRUE(w->flatSource);
    EXPECT_EQ(w->flatSource->gameObject()->name(), "wheel_flat");
    w->Inflate();
    EXPECT_FLOAT_EQ(w->wheelCollider()->radius, r);
}

TEST_F(VehicleOnGround, AbsReleasesOnlyWithoutTheHandbrake) {
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    StepSeconds(0.2f);
    car->rigid()->set_velocity(Vector3(0, 0, 15));
    car->externalController = true;
    car->ABS = true;
    auto* w = car->FrontLeftWheelCollider.get();
    // Written straight to the collider, past ApplyBrakeTorque, so that ABS cannot soften the
    // request before the wheel has locked.
    w->wheelCollider()->brakeTorque = 1e6f;  // lock the wheel for a step
    engine::PlayerLoop::Step(1, 0.02f);
    // The rest of the test means nothing unless the slip has reached the threshold, hence an
    // ASSERT.
    ASSERT_GE(std::abs(w->wheelHit().forwardSlip), car->ABSThreshold);
    car->handbrakeInput = 0.0f;
    w->ApplyBrakeTorque(2000);
    EXPECT_TRUE(car->ABSAct);
    EXPECT_EQ(w->wheelCollider()->brakeTorque, 0.0f);
    // No step lies between the two brake calls, so the slip is the same in both and the handbrake
    // alone decides: at 0 the brake is released, at 0.2 the full 2000 goes through.
    car->handbrakeInput = 0.2f;
    w->ApplyBrakeTorque(2000);
    EXPECT_FLOAT_EQ(w->wheelCollider()->brakeTorque, 2000.0f);
}

}  // namespace

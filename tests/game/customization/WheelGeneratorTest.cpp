// Procedural wheels: the size formulas, which vertices of the tyre's side mesh stay on the rim
// and which move, and a wheel whose parts are missing keeping its stock parts.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/VehicleController/Customization/Custom-Wheel-Generator/CustomWheelGenerator.h"

using namespace XQ::CarCustomization;
using engine::Vector3;

namespace {

// Vertices 0 to 143 form the rings and the last one, 144, is the centre. The shipped model is held
// to the same count.
constexpr int kSideVertices = 145;

// A side mesh shaped as the shared tyre model expects: the inner ring at radius 0.5, the
// outer vertices at 1 / 1.36, and the last vertex at the origin.
std::shared_ptr<engine::Mesh> SideMesh() {
    auto mesh = std::make_shared<engine::Mesh>();
    for (int i = 0; i < kSideVertices; ++i) {
        const float a = static_cast<float>(i) * 0.3f;
        // The outer radius cancels the 1.36 in the resize formula. With the default sizes, 1 /
        // 1.36 times 1.108346 is 0.81496, and times the rim diameter 0.4572 that is 0.3726, the
        // tyre's radius in metres.
        const float r = IsInnerRingVertex(i) ? 0.5f : 1.0f / 1.36f;
        mesh->vertices.push_back(Vector3{i % 2 ? 0.1f : -0.1f, r * std::cos(a), r * std::sin(a)});
    }
    mesh->vertices.back() = Vector3{};
    std::vector<std::uint32_t> tris;
    for (std::uint32_t i = 0; i + 2 < kSideVertices; ++i) tris.insert(tris.end(), {i, i + 1, i + 2});
    mesh->set_triangles(tris);
    return mesh;
}

// "Tire" root, with "Side" under its first child when `nested`.
engine::GameObject* TireModel(bool nested) {
    engine::GameObject* root = engine::GameObject::Create("TireModel");
    engine::Transform* parent = root->transform();
    if (nested) {
        engine::GameObject* holder = engine::GameObject::Create("Holder");
        holder->transform()->SetParent(parent, false);
        // A scale other than 1, so a test can tell whether it is carried over to the built wheel.
        holder->transform()->set_localScale({3, 3, 3});
        parent = holder->transform();
    }
    engine::GameObject* side = engine::GameObject::Create("Side");
    side->transform()->SetParent(parent, false);
    side->AddComponent<engine::MeshFilter>()->sharedMesh = SideMesh();
    side->AddComponent<engine::MeshRenderer>();
    root->SetActive(false);
    return root;
}

// The mesh is empty because the tests only ask which mesh object a rim uses, not what it looks
// like.
engine::GameObject* RimModel() {
    engine::GameObject* rim = engine::GameObject::Create("RimModel");
    rim->AddComponent<engine::MeshFilter>()->sharedMesh = std::make_shared<engine::Mesh>();
    rim->AddComponent<engine::MeshRenderer>();
    rim->SetActive(false);
    return rim;
}

class WheelGenerator : public ::testing::Test {
protected:
    // One test also calls this itself, once per case, so it has to start by clearing what an
    // earlier call made.
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        wheel = engine::GameObject::Create("Wheel");
        stock = engine::GameObject::Create("StockTyre");
        stock->transform()->SetParent(wheel->transform(), false);
        brake = engine::GameObject::Create("Brake");
        brake->transform()->SetParent(wheel->transform(), false);
        gen = wheel->AddComponent<CustomWheelGenerator>();
        gen->BrakeDisk = brake;
    }
    void TearDown() override {
        // The template is static and would otherwise reach into the next test, pointing at an
        // object the reset removes. The last test also needs it unset, as it builds with the
        // shipped tyre.
        CustomWheelGenerator::SetTireTemplate(nullptr);
        engine::PlayerLoop::ResetAll();
    }
    // Returns a copy, so vertices taken before a second build can still be compared after it.
    std::vector<Vector3> Built() const { return gen->Tire->sharedMesh->vertices; }

    engine::GameObject* wheel = nullptr;
    engine::GameObject* stock = nullptr;
    engine::GameObject* brake = nullptr;
    CustomWheelGenerator* gen = nullptr;
};

}  // namespace

TEST(WheelFormulas, SizesFollowTheTyreLabel) {
    struct Row {
        int rim, width, profile;
        float diameter, radius, widthScale, resize;
    };
    // The first row worked through: 18 inches times 0.0254 is a rim of 0.4572 m. The side wall is
    // 0.9 times 0.4 squared, or 0.144, and with half the rim that makes a radius of 0.3726. Width
    // 200 over 315 is 0.634921. The resize amount is the radius times 1.36 over the rim diameter,
    // 1.108346. The profile counts squared and without the width, so 56 gives 0.28224.
    const Row rows[] = {
        {18, 200, 40, 0.4572f, 0.3726f, 0.634921f, 1.108346f},
        {15, 175, 15, 0.381f, 0.21075f, 0.555556f, 0.752283f},
        {18, 200, 56, 0.4572f, 0.4572f * 0.5f + 0.28224f, 0.634921f, (0.2286f + 0.28224f) * 1.36f / 0.4572f},
        {18, 315, 40, 0.4572f, 0.3726f, 1.0f, 1.108346f},  // width never changes the radius
    };
    for (const auto& r : rows) {
        WheelSizes s = WheelSizes::Compute(r.rim, r.width, r.profile);
        EXPECT_NEAR(s.RimDiameter, r.diameter, 1e-5f) << r.rim << "/" << r.width << "/" << r.profile;
        EXPECT_NEAR(s.TireRadius, r.radius, 1e-5f) << r.rim << "/" << r.width << "/" << r.profile;
        EXPECT_NEAR(s.WidthScale, r.widthScale, 1e-5f) << r.width;
        EXPECT_NEAR(s.ResizeAmount, r.resize, 1e-5f) << r.profile;
        EXPECT_NEAR(s.BrakeScale, 1.2f * r.diameter, 1e-5f);
    }
}

TEST_F(WheelGenerator, InnerRingStaysAndTheRestMoves) {
    CustomWheelGenerator::SetTireTemplate(TireModel(false));
    gen->SetRimModel(RimModel());
    ASSERT_TRUE(gen->GenerateWheel());
    // SideMesh gives the same numbers on each call, so a new one serves as the model before
    // resizing.
    const std::vector<Vector3> model = SideMesh()->vertices;
    const std::vector<Vector3> built = Built();
    ASSERT_EQ(built.size(), model.size());
    const float amount = WheelSizes::Compute(18, 200, 40).ResizeAmount;
    // The kept vertices don't simply alternate with the moved ones: 72 and 73 are both kept, 74
    // and 75 both moved. The two lists test around those breaks and at both ends. Kept ones are
    // compared exactly, because they must not be scaled at all.
    for (int i : {1, 72, 73, 2, 70, 76, 142}) {
        EXPECT_EQ(built[i].y, model[i].y) << "kept " << i;
        EXPECT_EQ(built[i].z, model[i].z) << "kept " << i;
    }
    for (int i : {0, 3, 71, 74, 75, 143}) {
        EXPECT_NEAR(built[i].y, model[i].y * amount, 1e-5f) << "moved " << i;
        EXPECT_NEAR(built[i].z, model[i].z * amount, 1e-5f) << "moved " << i;
    }
    EXPECT_EQ(built[144].x, 0.0f);  // the vertex at the origin stays there
    EXPECT_EQ(built[144].y, 0.0f);
    // An outer vertex ends at the tyre radius in the world, the inner ring on the rim.
    const float d = gen->RimDiameter;
    EXPECT_NEAR(std::hypot(built[0].y, built[0].z) * d, gen->TireRadius, 1e-4f);
    EXPECT_NEAR(std::hypot(built[2].y, built[2].z) * d, d * 0.5f, 1e-5f);
    EXPECT_NEAR(brake->transform()->localScale().x, 1.2f * d, 1e-5f);
    EXPECT_FALSE(stock->activeSelf());  // the built wheel replaces the stock parts
}

TEST_F(WheelGenerator, GeneratingTwiceGivesTheSameVertices) {
    CustomWheelGenerator::SetTireTemplate(TireModel(true));
    gen->SetRimModel(RimModel());
    ASSERT_TRUE(gen->GenerateWheel());
    const std::vector<Vector3> first = Built();
    EXPECT_EQ(gen->Tire->transform()->parent()->localScale().x, 1.0f);  // "Side" found under the first child
    // The second build has to start from the model's vertices again. Starting from the built ones
    // would scale the outer ring by 1.108346 twice, about 1.228 in all.
    ASSERT_TRUE(gen->GenerateWheel());
    const std::vector<Vector3> second = Built();
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].y, second[i].y) << i;
}

TEST_F(WheelGenerator, ARimSwapKeepsTheCopysScaleAndMaterial) {
    CustomWheelGenerator::SetTireTemplate(TireModel(false));
    gen->SetRimModel(RimModel());
    ASSERT_TRUE(gen->GenerateWheel());
    // The address is kept to show that a swap reuses the same copy and changes only its mesh. A
    // new copy would lose the scale set by GenerateWheel and the material set below.
    engine::GameObject* copy = gen->Rim.get();
    auto material = std::make_shared<engine::Material>();
    gen->SetRimMaterial(material);
    const Vector3 scale = copy->transform()->localScale();
    engine::GameObject* other = RimModel();
    gen->SetRimModel(other);
    EXPECT_EQ(gen->Rim.get(), copy);
    EXPECT_EQ(copy->transform()->localScale().y, scale.y);
    EXPECT_EQ(copy->GetComponent<engine::MeshRenderer>()->sharedMaterial(), material);
    EXPECT_EQ(copy->GetComponent<engine::MeshFilter>()->sharedMesh, other->GetComponent<engine::MeshFilter>()->sharedMesh);
}

TEST_F(WheelGenerator, MissingPartsKeepTheStockWheel) {
    struct Case {
        const char* why;
        bool tire, side, rim;
    };
    const Case cases[] = {{"no rim", true, true, false}, {"no side mesh", true, false, true}};
    for (const auto& c : cases) {
        // gtest calls SetUp once per test, so the loop calls it again to give each case a new
        // wheel, with the stock tyre still active and no rim left from the case before.
        SetUp();
        if (c.tire) {
            engine::GameObject* model = c.side ? TireModel(false) : engine::GameObject::Create("EmptyTire");
            model->SetActive(false);
            CustomWheelGenerator::SetTireTemplate(model);
        }
        if (c.rim) gen->SetRimModel(RimModel());
        EXPECT_FALSE(gen->GenerateWheel()) << c.why;
        EXPECT_FALSE(gen->MissingPart().empty()) << c.why;
        EXPECT_TRUE(stock->activeSelf()) << c.why;
        // A failed build must add no tyre and leave the stock parts showing. The rim copy counts
        // because SetRimModel makes it before the build is tried.
        EXPECT_EQ(wheel->transform()->childCount(), c.rim ? 3 : 2) << c.why;  // stock, brake (and rim copy)
    }
}

TEST_F(WheelGenerator, TheShippedTyreModelKeepsItsInnerRingOnTheRim) {
    gen->SetRimModel(engine::Resources::LoadPrefab("vehicle/Wheels/Rim-0"));
    // SetRimModel makes its copy at once, so a rim that failed to load is caught here rather than
    // as a failed build.
    ASSERT_TRUE(gen->Rim);
    ASSERT_TRUE(gen->GenerateWheel()) << gen->MissingPart();
    const std::vector<Vector3> built = Built();
    ASSERT_EQ(built.size(), static_cast<size_t>(kSideVertices));
    const float d = gen->RimDiameter;
    // The centre vertex is left out because its radius is 0, which is neither the rim's nor the
    // tyre's. The others are told apart by index alone, so a tyre model exported with its vertices
    // in another order would fail here even if it looked the same.
    for (int i = 0; i < kSideVertices - 1; ++i) {
        const float r = std::hypot(built[i].y, built[i].z) * d;
        EXPECT_NEAR(r, IsInnerRingVertex(i) ? d * 0.5f : gen->TireRadius, 1e-4f) << i;
    }
}

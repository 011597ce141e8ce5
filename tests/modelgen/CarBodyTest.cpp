/*
 * Follows car bodies from their JSON descriptions to the prefabs the engine loads. Descriptions()
 * finds the files, Load() turns each into a CarDescription, and the tests feed that to the
 * generator or use its id to find the matching model and prefab. One test compares generated bytes
 * with the models stored beside the descriptions, so a change to the generator or to a description
 * needs those models written again. The refusal test at the end reads no files and gives its JSON
 * inline.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../engine/render/RenderTestUtil.h"
#include "app/modelgen/CarBody.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace fs = std::filesystem;

namespace {

class CarBodyTest : public RenderTest {};

// Directory iteration has no fixed order, so the paths are sorted to keep test runs and their
// failure output in the same order everywhere.
std::vector<fs::path> Descriptions() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(CARGAME_CONTENT_DIR) / "Cars" / "Bodies"))
        if (e.path().string().ends_with(".car.json")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

modelgen::CarDescription Load(const fs::path& file) {
    std::ifstream in(file);
    auto r = modelgen::ParseCarDescription(nlohmann::json::parse(in));
    EXPECT_TRUE(r.car.has_value()) << file << ": " << r.error;
    return r.car.value_or(modelgen::CarDescription{});
}

// Binary mode keeps the bytes as stored, which the exact comparison needs. A file that can't be
// opened gives an empty vector, so a missing model shows up as a mismatch, not as an exception.
std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sums over all submeshes, since each holds its own index list with three indices to a triangle:
// 36 indices count as 12.
size_t Triangles(const engine::Mesh& m) {
    size_t n = 0;
    for (int s = 0; s < m.subMeshCount(); ++s) n += m.GetTriangles(s).size() / 3;
    return n;
}

TEST_F(CarBodyTest, EveryBodyStyleIsDescribed) {
    std::set<std::string> ids;
    // Only presence is tested, so further body styles can be added to the folder without touching
    // this list.
    for (const auto& f : Descriptions()) ids.insert(Load(f).id);
    for (const char* id : {"Hatchback", "Saloon", "SportsCoupe", "MuscleCar", "SUV", "Pickup", "Van", "PoliceCar"})
        EXPECT_TRUE(ids.count(id)) << id;
}

TEST_F(CarBodyTest, GenerationIsRepeatableAndMatchesTheCommittedModels) {
    for (const auto& f : Descriptions()) {
        SCOPED_TRACE(f.filename().string());
        auto car = Load(f);
        for (int lod = 0; lod < 2; ++lod) {
            auto first = modelgen::CarBodyGlb(car, lod);
            // The second call must give identical bytes. Anything that varies between calls, such
            // as unordered iteration or uninitialised padding, would also make the comparison with
            // the stored file unreliable.
            EXPECT_EQ(first, modelgen::CarBodyGlb(car, lod));
            EXPECT_EQ(first, ReadBytes(f.parent_path() / (car.id + (lod == 0 ? ".glb" : "-LOD1.glb"))))
                << "the committed model differs from what modelgen writes: run modelgen content";
        }
    }
}

TEST_F(CarBodyTest, BodiesLoadWithTheirNamedPartsAndALowerLevelOfDetail) {
    for (const auto& f : Descriptions()) {
        auto car = Load(f);
        SCOPED_TRACE(car.id);
        // Must exist before the prefab is loaded, so that errors logged during loading are
        // counted. It is created anew for each car and also covers the lower level loaded further
        // down.
        engine::LogCapture logs;
        engine::GameObject* prefab = engine::Resources::LoadPrefab("Cars/Bodies/" + car.id);
        ASSERT_NE(prefab, nullptr);
        EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
        engine::Transform* lod0 = prefab->transform();

        // Pairs of node name and material name. Both are matched exactly, so renaming either in
        // the generator breaks this list.
        std::vector<std::pair<std::string, std::string>> parts = {
            {"Body", "Paint"},           {"Window", "Window"},         {"Bonnet", "Paint"},
            {"FrontBumper", "Paint"},    {"RearBumper", "Paint"},      {"HeadLamps", "HeadLamp"},
            {"BrakeLamps", "BrakeLamp"}, {"IndicatorLamps", "IndicatorLamp"}, {"ReverseLamps", "ReverseLamp"},
            {"Interior", "Interior"},    {"Mirrors", "Mirror"},        {"ExhaustTip", "ExhaustTip"}};
        // The door nodes depend on the door count: two doors are named by side only, any other
        // count is expected to give four nodes named by row and side.
        if (car.doors == 2) {
            parts.insert(parts.end(), {{"DoorLeft", "Paint"}, {"DoorRight", "Paint"}});
        } else {
            for (const char* d : {"DoorFrontLeft", "DoorFrontRight", "DoorRearLeft", "DoorRearRight"})
                parts.emplace_back(d, "Paint");
        }
        if (car.lightBar) parts.insert(parts.end(), {{"LightBarRed", "SirenRed"}, {"LightBarBlue", "SirenBlue"}});
        size_t full = 0;
        for (const auto& [node, material] : parts) {
            SCOPED_TRACE(node);
            engine::Transform* t = lod0->Find(node);
            // The ASSERT checks guard the dereferences that follow. A failure leaves the whole
            // test, so cars later in the list are then not checked.
            ASSERT_NE(t, nullptr);
            auto* filter = t->GetComponent<engine::MeshFilter>();
            auto* renderer = t->GetComponent<engine::MeshRenderer>();
            ASSERT_TRUE(filter && filter->sharedMesh && renderer);
            EXPECT_GT(Triangles(*filter->sharedMesh), 0u);
            ASSERT_EQ(renderer->sharedMaterials.size(), 1u);
            EXPECT_EQ(renderer->sharedMaterials[0]->name, material);
        }
        // Counts each direct child that has a mesh, including ones missing from the parts list.
        // Children without a MeshFilter are skipped.
        for (int i = 0; i < lod0->childCount(); ++i)
            if (auto* filter = lod0->GetChild(i)->GetComponent<engine::MeshFilter>())
                full += Triangles(*filter->sharedMesh);
        EXPECT_GE(full, 2000u);
        EXPECT_LE(full, 20000u);

        for (const char* marker : {"WheelFL", "WheelFR", "WheelRL", "WheelRR", "DriverSeat", "ExhaustOutlet"})
            EXPECT_NE(prefab->transform()->Find(marker), nullptr) << marker;

        engine::GameObject* lower = engine::Resources::LoadPrefab("Cars/Bodies/" + car.id + "-LOD1");
        ASSERT_NE(lower, nullptr);
        EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
        engine::Transform* lod1 = lower->transform()->Find("LOD1");
        ASSERT_NE(lod1, nullptr);
        auto* low = lod1->GetComponent<engine::MeshFilter>();
        ASSERT_TRUE(low && low->sharedMesh);
        // The division drops the remainder: with 5001 triangles in full detail the limit is 2500,
        // so the lower level may have at most 2499.
        EXPECT_LT(Triangles(*low->sharedMesh), full / 2);
        // The lower level is a single mesh on one node, so its materials are told apart by submesh
        // and not by child node as in the full model.
        EXPECT_GE(low->sharedMesh->subMeshCount(), 9);  // paint, glass, four lamps, interior, mirror, exhaust
    }
}

TEST_F(CarBodyTest, UnusableDescriptionsAreRefusedWithTheReason) {
    struct Case {
        const char* json;
        const char* reason;  // empty: accepted
    };
    // Each reason is a fragment looked for within the error text, so wording around it may change.
    // Some rows break a relation between fields: a wheelbase of 2.5 is refused at length 3.0, and
    // a track of 1.9 at width 1.8. The row with nothing but an id is accepted, which shows that
    // the other fields may be left out.
    const Case cases[] = {
        {R"([1, 2])", "not a JSON object"},
        {R"({"length": 4})", "\"id\""},
        {R"({"id": "../Other"})", "\"id\" may hold only"},
        {R"({"id": "A", "length": "long"})", "\"length\" is not a number"},
        {R"({"id": "A", "length": 1.99})", "\"length\" is outside"},
        {R"({"id": "A", "length": 8.01})", "\"length\" is outside"},
        {R"({"id": "A", "doors": 3})", "\"doors\""},
        {R"({"id": "A", "exhausts": 0})", "\"exhausts\""},
        {R"({"id": "A", "paint": [1, 0]})", "\"paint\""},
        {R"({"id": "A", "lightBar": 1})", "\"lightBar\""},
        {R"({"id": "A", "length": 3.0, "wheelbase": 2.5})", "\"wheelbase\""},
        {R"({"id": "A", "track": 1.9, "width": 1.8})", "\"track\""},
        {R"({"id": "A", "height": 1.1})", "\"height\""},
        {R"({"id": "A", "roofFront": 3.2})", "\"roofFront\""},
        {R"({"id": "A"})", ""},
        {R"({"id": "Small-Car_2", "length": 4.0, "roofRear": 3.2})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Every row is well-formed JSON, so a refusal comes from ParseCarDescription and not from
        // the JSON parser.
        auto r = modelgen::ParseCarDescription(nlohmann::json::parse(c.json));
        if (*c.reason == 0) {
            EXPECT_TRUE(r.car.has_value()) << r.error;
        } else {
            EXPECT_FALSE(r.car.has_value());
            EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        }
    }
}

}  // namespace

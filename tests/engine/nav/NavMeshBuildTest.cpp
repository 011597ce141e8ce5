/*
 * Feeds geometry to the mesh builder and baker and checks what comes out: refusals with a reason,
 * tiles that connect, sources collected from a scene, and mesh files written, reloaded or damaged.
 * The fixture registers a geometry provider that turns TestBlock components into boxes, and points
 * at a temporary folder that tests use as content root. Baking writes a file named after the
 * scene, and loading a scene of that name brings the mesh back. The last test collects real
 * physics colliders without the fixture.
 */
#include <filesystem>
#include <fstream>
#include <random>

#include "NavTestMap.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBaker.h"

using namespace engine;
using namespace navtest;
namespace fs = std::filesystem;

namespace {

// Stands in for a collider: a box of `size` at its object's pose.
class TestBlock : public Component {
    ENGINE_COMPONENT(TestBlock)
public:
    Vector3 size = Vector3::one();
    int area = 0;
    ENGINE_FIELDS(size, area)
};

// Providers, scene builders and the content root are global to the process, so TearDown has to
// undo what a test set up or it would leak into the next one.
class NavBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerLoop::ResetAll();
        oldRoot_ = Resources::contentRoot();
        // Called with a game object and the list to append to. Objects without a TestBlock add
        // nothing.
        provider_ = NavMeshBuilder::AddGeometryProvider("test blocks", [](GameObject* go, auto& out) {
            if (auto* b = go->GetComponent<TestBlock>())
                out.push_back(
                    NavMeshBuildSource::Box(go->transform()->localToWorldMatrix(), b->size, b->area));
        });
        // The random suffix keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("nav_test_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "scenes");
    }
    void TearDown() override {
        NavMeshBuilder::RemoveGeometryProvider(provider_);
        PlayerLoop::ResetAll();
        Resources::SetContentRoot(oldRoot_);
        // With an error code remove_all reports failure instead of throwing, so a leftover file
        // cannot break the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static GameObject* Block(const char* name, Vector3 at, Vector3 size, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->set_position(at);
        go->set_layer(layer);
        go->AddComponent<TestBlock>()->size = size;
        return go;
    }
    // A 30 m floor split by a wall, plus a box on layer 9 standing in the gap north of the wall.
    static void BuildScene(Scene) {
        // The floor is 1 m thick and centred at y = -0.5, so its top is at y = 0. The wall runs
        // from z = -15 to 9, leaving a gap from 9 to the floor's edge at 15, and the crate covers
        // that gap for x from -3 to 3.
        Block("Floor", {0, -0.5f, 0}, {30, 1, 30});
        Block("Wall", {0, 1.5f, -3}, {1, 3, 24});
        Block("Crate", {0, 1.5f, 12}, {6, 3, 6}, 9);
    }

    int provider_ = 0;
    fs::path dir_;
    fs::path oldRoot_;
};

TEST_F(NavBuildTest, MalformedInputIsRefusedWithAReason) {
    auto good = NavMeshBuildSource::Quad(At({0, 0, 0}), {10, 0, 10});
    auto badIndex = good;
    badIndex.indices[2] = 9;
    auto badCount = good;
    badCount.indices.pop_back();
    auto badArea = good;
    // kMaxAreas is the first index out of range; the expected message shows it is 16, so 15 is the
    // highest usable area.
    badArea.area = NavMesh::kMaxAreas;
    auto notFinite = good;
    notFinite.vertices[0].x = NAN;
    auto blocked = good;
    // Unlike the cases above this input is well formed. It fails because no walkable surface is
    // left once it is built.
    blocked.area = NavMesh::kNotWalkableArea;
    auto steep = NavMeshBuildSettings{};
    steep.agentSlope = 95;
    auto noHeight = NavMeshBuildSettings{};
    noHeight.agentHeight = 0;

    struct Case {
        const char* what;
        NavMeshBuildSettings settings;
        std::vector<NavMeshBuildSource> sources;
        const char* reason;
    } cases[] = {
        {"index past the vertices", {}, {good, badIndex}, "index outside"},
        {"index count", {}, {badCount}, "multiple of 3"},
        {"area out of range", {}, {badArea}, "area 16"},
        {"vertex not finite", {}, {notFinite}, "finite"},
        {"no geometry", {}, {}, "no triangles"},
        {"only blocking geometry", {}, {blocked}, "nothing is walkable"},
        {"slope of 95 degrees", steep, {good}, "unusable settings"},
        {"agent without height", noHeight, {good}, "unusable settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        std::string error;
        EXPECT_EQ(NavMeshBuilder::BuildNavMeshData(c.settings, c.sources, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refusal gives the reason to the caller and also logs exactly one error, whichever case
        // it is.
        EXPECT_EQ(logs.Count(LogLevel::Error), 1);
    }
}

TEST_F(NavBuildTest, LargeGeometryIsBuiltInTilesThatJoinUp) {
    NavMeshBuildSettings s;
    s.voxelSize = 0.25f;
    s.tileSize = 64;  // 16 m tiles over a 100 m plane
    auto data = NavMeshBuilder::BuildNavMeshData(s, {NavMeshBuildSource::Quad(At({0, 0, 0}), {100, 0, 100})});
    ASSERT_TRUE(data);
    // 64 voxels of 0.25 m make a 16 m tile. 100 / 16 is 6.25, rounded up to 7 tiles a side, 49 in
    // total.
    EXPECT_EQ(data->tilesX, 7);
    EXPECT_EQ(data->tilesZ, 7);
    EXPECT_EQ(data->tiles.size(), 49u);
    NavMesh::AddNavMeshData(data);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-45, 0, -45}, {45, 0, 45}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    // The straight diagonal is about 127.3 m. A path within half a metre of that crosses the tile
    // borders without a detour, so neighbouring tiles are linked.
    EXPECT_NEAR(path.length(), Vector3::Distance({-45, 0, -45}, {45, 0, 45}), 0.5f);
}

TEST_F(NavBuildTest, CollectsSceneGeometryFilteredByLayer) {
    SceneManager::RegisterSceneBuilder("NavCollect", BuildScene);
    ASSERT_TRUE(SceneManager::LoadScene("NavCollect"));
    GameObject* inactive = Block("Hidden", {5, 0, 5}, {1, 1, 1});
    inactive->SetActive(false);
    GameObject* child = Block("Child", {0, 0, 0}, {1, 1, 1}, 9);
    // Parented so that it is no longer a root object: collecting has to go down the hierarchy to
    // find it.
    child->transform()->SetParent(GameObject::Find("Floor")->transform());

    std::vector<NavMeshBuildSource> all, layer9;
    Scene scene = SceneManager::GetActiveScene();
    NavMeshBuilder::CollectSources(scene, LayerMask::Everything(), all);
    // A layer mask has one bit for each layer, so 1 << 9 selects layer 9 alone: the crate and the
    // child.
    NavMeshBuilder::CollectSources(scene, 1 << 9, layer9);
    EXPECT_EQ(all.size(), 4u);  // floor, its child, wall, crate; not the inactive block
    ASSERT_EQ(layer9.size(), 2u);
    for (const auto& s : layer9) EXPECT_EQ(s.layer, 9);
}

TEST_F(NavBuildTest, BakedMeshIsWrittenNextToTheSceneAndComesWithIt) {
    Resources::SetContentRoot(dir_);
    SceneManager::RegisterSceneBuilder("NavBaked", BuildScene);
    SceneManager::RegisterSceneBuilder("NavEmpty", [](Scene) {});
    // A second agent type makes the bake build two meshes for the scene, which the count after
    // loading relies on.
    auto car = NavMesh::CreateSettings("Car");
    car.agentRadius = 1.0f;
    NavMesh::SetSettings(car);

    NavMeshBakeOptions options;
    options.layerMask = ~(1 << 9);  // the crate is left out: the gap stays open
    std::string error;
    ASSERT_TRUE(NavMeshBaker::BakeScene("NavBaked", options, &error)) << error;
    ASSERT_TRUE(fs::exists(dir_ / "scenes" / "NavBaked.navmesh"));

    // A fresh run: the mesh comes from the file when the scene loads.
    PlayerLoop::ResetAll();
    // The reset clears the registered scene builders and the world, so the setup is repeated.
    // "Car" is not created again: its mesh has to come from the file.
    Resources::SetContentRoot(dir_);
    SceneManager::RegisterSceneBuilder("NavBaked", BuildScene);
    SceneManager::RegisterSceneBuilder("NavEmpty", [](Scene) {});
    NavMeshPath path;
    // No path before the scene is loaded shows that nothing from the bake is still in memory.
    EXPECT_FALSE(NavMesh::CalculatePath({-8, 0, -8}, {8, 0, -8}, NavMesh::AllAreas, path));
    ASSERT_TRUE(SceneManager::LoadScene("NavBaked"));
    ASSERT_EQ(NavMesh::LoadedNavMeshData().size(), 2u);  // both agent types were built
    ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, -8}, {8, 0, -8}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    for (size_t i = 1; i < path.corners().size(); ++i) {
        const Vector3 a = path.corners()[i - 1], b = path.corners()[i];
        // For a segment that changes sides, this finds z where it meets x = 0 and wants it past
        // the wall's end at 9. From (-1, 10) to (1, 12) in x and z the factor is -1 / -2 = 0.5, so
        // z is 11.
        if ((a.x < 0) != (b.x < 0)) {
            EXPECT_GT(a.z + (b.z - a.z) * (a.x / (a.x - b.x)), 9.0f);
        }
    }
    // An agent in the scene is placed as soon as it is switched on.
    GameObject* go = GameObject::Create("Walker");
    go->transform()->set_position({-8, 0, -8});
    EXPECT_TRUE(go->AddComponent<NavMeshAgent>()->isOnNavMesh());

    // Loading another scene takes the first one's meshes away with it, and having no mesh file of
    // its own is no error for the empty scene.
    ASSERT_TRUE(SceneManager::LoadScene("NavEmpty"));
    EXPECT_TRUE(NavMesh::LoadedNavMeshData().empty());
    EXPECT_FALSE(NavMesh::CalculatePath({-8, 0, -8}, {8, 0, -8}, NavMesh::AllAreas, path));
}

TEST_F(NavBuildTest, DamagedMeshFilesAreRefused) {
    auto data = BuildMap();
    ASSERT_TRUE(data);
    const fs::path file = dir_ / "scenes" / "Map.navmesh";
    // This good file is read back first, so that the refusals below can only come from the damage.
    ASSERT_TRUE(NavMeshBaker::WriteFile(file, {data}));
    std::string error;
    auto back = NavMeshBaker::ReadFile(file, &error);
    ASSERT_EQ(back.size(), 1u) << error;
    EXPECT_EQ(back[0]->tiles.size(), data->tiles.size());
    EXPECT_EQ(back[0]->tiles[0].data, data->tiles[0].data);

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Truncates, so a shorter case leaves no tail of the previous contents behind.
    auto writeBack = [&](const std::vector<char>& b) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(b.data(), static_cast<std::streamsize>(b.size()));
    };
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut short", std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2)});
    cases.push_back({"empty", {}});
    auto wrongMagic = bytes;
    // XOR with a non-zero value always changes the byte, whatever it was.
    wrongMagic[0] ^= 0x55;
    cases.push_back({"wrong magic", wrongMagic});
    // Damage inside the tile: its first polygon's first vertex index (polygons follow the
    // header and the vertices).
    auto badPoly = bytes;
    // Counts back from the end of the file, which relies on the tile's bytes being the last thing
    // written. From 100 bytes into the tile, every 97th byte becomes 0xff, while the file keeps
    // its length and everything before the tile.
    const size_t tileAt = bytes.size() - data->tiles[0].data.size();
    for (size_t i = tileAt + 100; i < bytes.size(); i += 97) badPoly[i] = static_cast<char>(0xff);
    cases.push_back({"scrambled tile", badPoly});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBack(c.bytes);
        // Cleared so that the message checked below comes from this read and not from the case
        // before.
        error.clear();
        EXPECT_TRUE(NavMeshBaker::ReadFile(file, &error).empty());
        EXPECT_FALSE(error.empty());
    }

    // Loading the scene logs the problem and goes on without a mesh.
    Resources::SetContentRoot(dir_);
    // The scene is called "Map" so that its name leads to Map.navmesh, which still holds the
    // scrambled tile from the last case.
    SceneManager::RegisterSceneBuilder("Map", [](Scene) {});
    LogCapture logs;
    ASSERT_TRUE(SceneManager::LoadScene("Map"));
    EXPECT_TRUE(NavMesh::LoadedNavMeshData().empty());
    EXPECT_EQ(logs.CountContaining(LogLevel::Error, "Map.navmesh"), 1);
}

TEST_F(NavBuildTest, UnsafeSceneNamesGetNoMeshPath) {
    EXPECT_EQ(NavMeshBaker::SceneMeshPath("TestDrive"), "scenes/TestDrive.navmesh");
    // A name that would climb out of the scenes folder gets an empty path instead of one that
    // points elsewhere.
    EXPECT_EQ(NavMeshBaker::SceneMeshPath("../../etc/x"), "");
    EXPECT_EQ(NavMeshBaker::SceneMeshPath(""), "");
}

}  // namespace

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"

// The physics colliders are navigation geometry by themselves: static solid boxes and meshes
// count, moving bodies and triggers do not.
TEST(NavPhysicsGeometryTest, StaticSolidCollidersBecomeSources) {
    PlayerLoop::ResetAll();
    auto box = [](const char* name, Vector3 at) {
        GameObject* go = GameObject::Create(name);
        go->transform()->set_position(at);
        go->AddComponent<BoxCollider>()->size = {10, 1, 10};
        return go;
    };
    box("Ground", {0, -0.5f, 0});
    // A Rigidbody makes the crate a moving body, so it must not be baked into a static mesh.
    box("Crate", {0, 1, 0})->AddComponent<Rigidbody>();
    box("Zone", {5, 1, 0})->GetComponent<BoxCollider>()->isTrigger = true;
    GameObject* ramp = GameObject::Create("Ramp");
    auto mesh = std::make_shared<PhysicsMesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh->triangles = {0, 1, 2};
    ramp->AddComponent<MeshCollider>()->set_sharedMesh(mesh);

    std::vector<NavMeshBuildSource> sources;
    NavMeshBuilder::CollectSources(SceneManager::GetActiveScene(), LayerMask::Everything(), sources);
    ASSERT_EQ(sources.size(), 2u);  // the ground box and the ramp mesh
    // A box has 6 faces of 2 triangles with 3 indices each, 36 in all; the ramp is a single
    // triangle. The indexes also rely on the ground being collected before the ramp.
    EXPECT_EQ(sources[0].indices.size(), 36u);
    EXPECT_EQ(sources[1].indices.size(), 3u);
    auto data = NavMeshBuilder::BuildNavMeshData(NavMesh::GetSettingsByID(0), sources);
    EXPECT_NE(data, nullptr);
    PlayerLoop::ResetAll();
}

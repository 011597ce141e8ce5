/*
 * Asks the static NavMesh functions for paths, nearest points, areas and agent types, and checks
 * answers and refusals. Tests on NavQueryTest share the walled map, added afresh for each test;
 * the others build their own mesh or content folder and call PlayerLoop::ResetAll before and
 * after, because meshes, area names and agent types are global. Paths and hits are filled in by
 * the query, so a failed query has to leave them cleared. Agent types and areas can come from code
 * or from a settings file under the content root.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "NavTestMap.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

using namespace engine;
using namespace navtest;

namespace {

class NavQueryTest : public NavMapTest {};

TEST_F(NavQueryTest, PathGoesAroundTheWall) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, -10}, {4, 0, -14}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    const auto& c = path.corners();
    ASSERT_GE(c.size(), 3u);
    EXPECT_NEAR(c.front().x, -10, 0.1f);
    EXPECT_NEAR(c.front().z, -10, 0.1f);
    EXPECT_NEAR(c.back().x, 4, 0.1f);
    EXPECT_NEAR(c.back().z, -14, 0.1f);
    bool roundTheEnd = false;
    for (size_t i = 1; i < c.size(); ++i) {
        EXPECT_FALSE(CrossesWall(c[i - 1], c[i])) << "segment " << i << " goes through the wall";
        // Not crossing the wall could also be met by a path that never changes sides, so at least
        // one corner has to lie north of its end as well.
        roundTheEnd |= c[i].z > kWallNorthEnd;
    }
    EXPECT_TRUE(roundTheEnd);
    // Going round is much longer than the straight 14.6 m.
    EXPECT_GT(path.length(), 35.0f);
}

TEST_F(NavQueryTest, NoPathToAPointOffTheMeshAndTheOldCornersAreCleared) {
    NavMeshPath path;
    // The path is filled by a query that succeeds first, so the next one has old corners to clear.
    ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, -10}, {-10, 0, 10}, NavMesh::AllAreas, path));
    ASSERT_FALSE(path.corners().empty());

    EXPECT_FALSE(NavMesh::CalculatePath({-10, 0, -10}, {60, 0, 60}, NavMesh::AllAreas, path));
    EXPECT_TRUE(path.corners().empty());
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
    EXPECT_EQ(path.length(), 0.0f);
    // Nor from one, nor over no area at all, nor from nonsense.
    EXPECT_FALSE(NavMesh::CalculatePath({60, 0, 60}, {-10, 0, -10}, NavMesh::AllAreas, path));
    // Both ends are on the mesh, but a mask of 0 allows no area to stand on.
    EXPECT_FALSE(NavMesh::CalculatePath({-10, 0, -10}, {-10, 0, 10}, 0, path));
    EXPECT_FALSE(NavMesh::CalculatePath({NAN, 0, 0}, {-10, 0, 10}, NavMesh::AllAreas, path));
}

TEST_F(NavQueryTest, RampLeadsUpToThePlatform) {
    NavMeshPath path;
    // The ramp rises 3 m over 8.24 m, about 20 degrees, well under the map's default limit of 45.
    ASSERT_TRUE(NavMesh::CalculatePath({12, 0, 10}, kPlatformTop, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.corners().back().y, 3.0f, 0.3f);
}

TEST(NavSteepRampTest, ARampSteeperThanTheAgentClimbsLeavesThePlatformCutOff) {
    PlayerLoop::ResetAll();
    // A limit of 10 degrees makes the 20-degree ramp unwalkable. The platform's top is flat and
    // stays on the mesh, as an island.
    auto steep = BuildMap(/*slope=*/10.0f);
    ASSERT_TRUE(steep);
    NavMesh::AddNavMeshData(steep);
    NavMeshPath path;
    // Both ends are on the mesh but not connected: the path stops short.
    ASSERT_TRUE(NavMesh::CalculatePath({12, 0, 10}, kPlatformTop, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    EXPECT_LT(path.corners().back().y, 1.0f);
    PlayerLoop::ResetAll();
}

TEST_F(NavQueryTest, SamplePositionFindsTheNearestPointWithinReach) {
    // One query and its answer per row. From x = 23 the mesh edge near 19.3 is about 3.7 m away:
    // found within 5 m, not within 2 m. Reaches of zero or infinity are refused, even for a point
    // on the ground.
    struct Case {
        Vector3 from;
        float maxDistance;
        int mask;
        bool found;
        Vector3 expected;
    } cases[] = {
        // 3 m beside the east edge: the mesh ends about an agent width and a voxel inside the plane.
        {{23, 0, 0}, 5.0f, NavMesh::AllAreas, true, {19.3f, 0, 0}},
        {{23, 0, 0}, 2.0f, NavMesh::AllAreas, false, {}},
        {{23, 0, 0}, 5.0f, NavMesh::GetAreaMask("Walkable"), true, {19.3f, 0, 0}},
        {{23, 0, 0}, 5.0f, NavMesh::GetAreaMask("No Such Area"), false, {}},
        // Above the open ground: straight down.
        {{-5, 2, 5}, 3.0f, NavMesh::AllAreas, true, {-5, 0, 5}},
        {{-5, 0, 5}, 0.0f, NavMesh::AllAreas, false, {}},
        {{-5, 0, 5}, INFINITY, NavMesh::AllAreas, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.x << "," << c.from.y << "," << c.from.z
                                        << " within " << c.maxDistance);
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.from, hit, c.maxDistance, c.mask), c.found);
        EXPECT_EQ(hit.hit, c.found);
        // After a miss the mask is checked to be 0, and the position is not looked at because
        // expected holds no point for it.
        if (!c.found) {
            EXPECT_EQ(hit.mask, 0);
            continue;
        }
        EXPECT_NEAR(hit.position.x, c.expected.x, 0.3f);
        EXPECT_NEAR(hit.position.y, c.expected.y, 0.25f);
        EXPECT_NEAR(hit.position.z, c.expected.z, 0.25f);
        // The distance is measured from the point asked about to the hit: about 2 m for the point
        // above open ground.
        EXPECT_NEAR(hit.distance, Vector3::Distance(c.from, hit.position), 1e-3f);
        EXPECT_EQ(hit.mask, NavMesh::AreaMaskOf(NavMesh::kWalkableArea));
    }
}

TEST_F(NavQueryTest, QueriesForAnotherAgentTypeSeeNoMesh) {
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 15}, hit, 1.0f, NavMeshQueryFilter{0, NavMesh::AllAreas}));
    // The map was built for agent type 0. A filter for type 7 finds nothing on it, even at a point
    // the line above has just found.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 15}, hit, 1.0f, NavMeshQueryFilter{7, NavMesh::AllAreas}));
    NavMeshPath path;
    EXPECT_FALSE(
        NavMesh::CalculatePath({-10, 0, 15}, {10, 0, 15}, NavMeshQueryFilter{7, NavMesh::AllAreas}, path));
}

TEST_F(NavQueryTest, RemovedMeshAnswersNothing) {
    NavMesh::RemoveAllNavMeshData();
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 15}, hit, 1.0f, NavMesh::AllAreas));
    auto inst = NavMesh::AddNavMeshData(map_);
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 15}, hit, 1.0f, NavMesh::AllAreas));
    // Removal through the handle takes the mesh out of the world and makes the handle invalid,
    // while map_ itself stays with the fixture.
    inst.Remove();
    EXPECT_FALSE(inst.valid());
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 15}, hit, 1.0f, NavMesh::AllAreas));
}

// ---- area and agent types by name ----

TEST(NavTypesTest, AreasByNameAnswerNoneForUnknownNames) {
    PlayerLoop::ResetAll();
    EXPECT_EQ(NavMesh::GetAreaFromName("Walkable"), 0);
    // A mask is 1 shifted by the area index, so index 0 gives 1. An unknown name gives index -1
    // but mask 0, which matches no area.
    EXPECT_EQ(NavMesh::GetAreaMask("Walkable"), 1);
    EXPECT_EQ(NavMesh::GetAreaFromName("Not Walkable"), 1);
    // Names are matched with their case: "walkable" is not "Walkable".
    for (const char* unknown : {"Road", "", "walkable"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(NavMesh::GetAreaFromName(unknown), -1);
        EXPECT_EQ(NavMesh::GetAreaMask(unknown), 0);
    }
    // 31 would still fit in an int and 32 would shift too far. Both are past the last area and
    // give 0, so a bad index never turns into a usable mask.
    for (int index : {-1, NavMesh::kMaxAreas, 31, 32, 1000})
        EXPECT_EQ(NavMesh::AreaMaskOf(index), 0) << index;
    EXPECT_EQ(NavMesh::AreaMaskOf(NavMesh::kMaxAreas - 1), 1 << (NavMesh::kMaxAreas - 1));

    NavMesh::SetAreaName(3, "Road");
    // Index 3 gives 1 << 3 = 8.
    EXPECT_EQ(NavMesh::GetAreaMask("Road"), 8);
    {
        LogCapture logs;
        // One past the last index: logged once, and the name is not kept.
        NavMesh::SetAreaName(NavMesh::kMaxAreas, "Too Far");
        EXPECT_EQ(logs.Count(LogLevel::Error), 1);
        EXPECT_EQ(NavMesh::GetAreaFromName("Too Far"), -1);
    }
    PlayerLoop::ResetAll();
    EXPECT_EQ(NavMesh::GetAreaFromName("Road"), -1);
}

TEST(NavTypesTest, AgentTypesByName) {
    // The built-in types alone: a content folder that declares none (the game's declares "Car").
    namespace fs = std::filesystem;
    const fs::path empty = fs::temp_directory_path() / ("nav_none_" + std::to_string(std::random_device{}()));
    fs::create_directories(empty);
    const fs::path oldRoot = Resources::contentRoot();
    Resources::SetContentRoot(empty);
    // Reset after the content root has changed, so no type read from the earlier folder is left
    // when the counts are checked.
    PlayerLoop::ResetAll();
    EXPECT_EQ(NavMesh::GetSettingsCount(), 1);
    EXPECT_EQ(NavMesh::GetAgentTypeIDByName("Default"), 0);
    EXPECT_EQ(NavMesh::GetAgentTypeIDByName("Car"), NavMesh::kNoAgentType);
    // An unknown id or index is answered with settings marked kNoAgentType, so callers test
    // agentTypeID before using the rest.
    EXPECT_EQ(NavMesh::GetSettingsByID(12345).agentTypeID, NavMesh::kNoAgentType);
    EXPECT_EQ(NavMesh::GetSettingsByIndex(5).agentTypeID, NavMesh::kNoAgentType);

    auto car = NavMesh::CreateSettings("Car");
    EXPECT_NE(car.agentTypeID, 0);
    EXPECT_NE(car.agentTypeID, NavMesh::kNoAgentType);
    EXPECT_EQ(NavMesh::GetAgentTypeIDByName("Car"), car.agentTypeID);
    EXPECT_EQ(NavMesh::GetSettingsNameFromID(car.agentTypeID), "Car");
    // car is a copy; changing it has no effect on the stored type until SetSettings is called.
    car.agentRadius = 1.0f;
    EXPECT_TRUE(NavMesh::SetSettings(car));
    EXPECT_EQ(NavMesh::GetSettingsByID(car.agentTypeID).agentRadius, 1.0f);
    // With no agent type there is no entry to store into, so SetSettings reports false.
    car.agentTypeID = NavMesh::kNoAgentType;
    EXPECT_FALSE(NavMesh::SetSettings(car));

    PlayerLoop::ResetAll();
    EXPECT_EQ(NavMesh::GetAgentTypeIDByName("Car"), NavMesh::kNoAgentType);
    Resources::SetContentRoot(oldRoot);
    PlayerLoop::ResetAll();
    fs::remove_all(empty);
}

TEST(NavTypesTest, ContentDeclaresAgentTypesAndAreas) {
    PlayerLoop::ResetAll();
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nav_types_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(dir / "NavMeshProjectSettings.json") << R"({
        "agentTypes": [{"agentTypeID": 41, "name": "Car", "agentRadius": 1.0, "agentHeight": 1.0}],
        "areas": [{"index": 4, "name": "Grass", "cost": 3.0}, {"index": 40, "name": "Nowhere"}]
    })";
    const fs::path oldRoot = Resources::contentRoot();
    Resources::SetContentRoot(dir);
    {
        // Capturing starts before the first query because the settings file is read on use. Area
        // index 40 is logged once and skipped, while the valid entries beside it still count.
        LogCapture logs;
        EXPECT_EQ(NavMesh::GetAgentTypeIDByName("Car"), 41);
        EXPECT_EQ(NavMesh::GetSettingsByID(41).agentRadius, 1.0f);
        EXPECT_EQ(NavMesh::GetAgentTypeIDByName("Default"), 0);  // the built-in type stays
        EXPECT_EQ(NavMesh::GetAreaFromName("Grass"), 4);
        EXPECT_EQ(NavMesh::GetAreaCost(4), 3.0f);
        EXPECT_EQ(NavMesh::GetAreaFromName("Nowhere"), -1);
        EXPECT_EQ(logs.CountContaining(LogLevel::Error, "out of range"), 1);
    }
    PlayerLoop::ResetAll();
    Resources::SetContentRoot(oldRoot);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// ---- areas carried by the geometry ----

TEST(NavAreaTest, AreaMaskSteersPathsAndSamplesReportTheArea) {
    PlayerLoop::ResetAll();
    NavMesh::SetAreaName(2, "Road");
    // A plane split north to south by a 2 m road of area 2.
    std::vector<NavMeshBuildSource> sources{NavMeshBuildSource::Quad(At({0, 0, 0}), {20, 0, 20}),
                                            NavMeshBuildSource::Quad(At({0, 0.05f, 0}), {2, 0, 20}, 2)};
    // The road lies 0.05 m above the plane, less than one 0.2 m voxel. Where they overlap the
    // surface takes the road's area, as the sample at the origin shows.
    auto data = NavMeshBuilder::BuildNavMeshData(MapSettings(), sources);
    ASSERT_TRUE(data);
    NavMesh::AddNavMeshData(data);

    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 1.0f, NavMesh::AllAreas));
    EXPECT_EQ(hit.mask, NavMesh::GetAreaMask("Road"));
    // The road reaches 1 m to either side of x = 0, so no Walkable ground lies within 0.5 m of its
    // middle.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::GetAreaMask("Walkable")));

    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::GetAreaMask("Walkable"), path));
    // The road spans the plane from end to end. Without area 2 there is no way across, and the
    // path stops on the starting side, at negative x.
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    EXPECT_LT(path.corners().back().x, 0.0f);
    PlayerLoop::ResetAll();
}

}  // namespace

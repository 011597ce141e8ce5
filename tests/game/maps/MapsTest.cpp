// The generated maps, headless: each map of the catalogue loads with its spawn places on the
// ground, its navigation mesh joins two spawn places, the race course is a closed loop in order,
// the traffic path closes, and the highway holds a full-throttle minute of the fastest car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshPath.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/physics/Physics.h"
#include "game/Common/Util/PlayerSpawnPoints.h"
#include "game/Game-Files/Scripts/GameInstance.h"
#include "game/Game-Files/Scripts/Mods/GameModsManager.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"

using engine::Vector3;
using Json = nlohmann::json;

namespace {

// Serves both as the fixed delta time and as the step handed to the player loop, so the two agree.
constexpr float kStep = 0.02f;

// Exceptions are switched off for parsing: broken text gives a discarded value and a missing
// resource gives a null one. Neither is an object, so an is_object check catches both.
Json ReadContent(const std::string& path) {
    auto text = engine::Resources::ReadText(path);
    return text ? Json::parse(*text, nullptr, false) : Json();
}

// Catalogue order is kept, and the catalogue test compares against it. A map counts as generated
// when its Paths.json can be found, so a map whose paths file is missing drops out of this list
// without an error here; the exact list of names in the catalogue test is what notices it.
std::vector<std::string> CatalogueMaps() {
    std::vector<std::string> names;
    // The generated maps of the catalogue (the test yard has tests of its own).
    Json j = ReadContent("Game-Instance.json");
    for (const auto& m : j.value("Maps", Json::array()))
        if (engine::Resources::Find("maps/" + m.value("MapSceneName", "") + "/Paths.json")) names.push_back(m["MapSceneName"]);
    return names;
}

// A missing object and one without children both give an empty list, so a size check covers the
// two before any indexing.
std::vector<engine::Transform*> Children(const char* name) {
    engine::GameObject* go = engine::GameObject::Find(name);
    return go ? go->transform()->children() : std::vector<engine::Transform*>{};
}

// What lies under a point: the collider hit by a ray from 3 m above, or null.
engine::Collider* GroundUnder(Vector3 p, float* height = nullptr) {
    engine::RaycastHit hit;
    // The ray is 6 m long and starts 3 m up, so it finds ground from 3 m above the point to 3 m
    // below it. For a point at height 1 it searches from 4 down to -2. On a miss the caller's
    // height is left as it was.
    if (!engine::Physics::Raycast(p + Vector3(0, 3, 0), Vector3(0, -1, 0), hit, 6.0f)) return nullptr;
    if (height) *height = hit.point.y;
    return hit.collider;
}

// Each test starts from a reset player loop and preferences held in memory, so neither scene
// objects nor saved settings carry over from another test.
class Maps : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        engine::Time::set_fixedDeltaTime(kStep);
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    // A failed ASSERT in this helper returns from the helper alone; the calling test carries on
    // and meets its own checks.
    void Load(const std::string& scene) {
        ASSERT_TRUE(engine::SceneManager::LoadScene(scene)) << scene;
        // Ray casts depend on this step: straight after loading, the colliders they should hit are
        // not there yet.
        engine::PlayerLoop::Step(1, kStep);  // colliders built
    }
};

TEST_F(Maps, CatalogueNamesFourMapsWithBothNamesAndOneLocked) {
    Json j = ReadContent("Game-Instance.json");
    ASSERT_TRUE(j.is_object());
    // The game's own reader takes the list as written.
    ASSERT_NE(GameInstance::Instance(), nullptr);
    // This compares the full catalogue, including entries that CatalogueMaps leaves out, so it is
    // not the same number as the four names below.
    EXPECT_EQ(GameInstance::Instance()->Maps.size(), j["Maps"].size());
    const auto generated = CatalogueMaps();
    EXPECT_EQ(generated, (std::vector<std::string>{"City", "Highway", "Circuit", "KingArena"}));
    int locked = 0;
    for (const auto& m : j["Maps"]) {
        // Entries without generated paths are skipped, so the rules on names, previews and locks
        // are checked for the generated maps alone.
        if (std::find(generated.begin(), generated.end(), m["MapSceneName"]) == generated.end()) continue;
        EXPECT_TRUE(engine::Resources::Find("scenes/" + m["MapSceneName"].get<std::string>() + ".json")) << m;
        ASSERT_EQ(m["MapName"]["Text"].size(), 2u);
        for (const auto& t : m["MapName"]["Text"]) EXPECT_FALSE(t.get<std::string>().empty());
        // The flag is added as 0 or 1, and an entry without it counts as unlocked.
        locked += m.value("Locked", false);
        // Previews are our renderer's pictures of the map, committed beside the descriptions.
        EXPECT_NE(engine::Resources::Load<engine::Sprite>(m["PreviewImg"].get<std::string>()), nullptr) << m;
    }
    EXPECT_GE(locked, 1);
    // The modes point at maps of the catalogue.
    Json mods = ReadContent("Game-Mods.json");
    ASSERT_NE(GameModsManager::Instance(), nullptr);
    EXPECT_TRUE(GameModsManager::HasMapScene("KingArena"));
    ASSERT_EQ(mods["Mods"].size(), 2u);
    EXPECT_EQ(mods["Mods"][0]["MapScene"], "KingArena");
    EXPECT_EQ(mods["Mods"][1]["MapScene"], "Circuit");
}

TEST_F(Maps, EveryMapLoadsWithSpawnPlacesOnTheGroundAndANavPathBetweenThem) {
    const auto names = CatalogueMaps();
    // Without this an empty catalogue would let the loop below pass without checking anything.
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // SetUp ran once for the whole test, so the loop clears the previous map itself. Otherwise
        // the lookups by name could find objects of the map before.
        engine::PlayerLoop::ResetAll();
        Load(name);
        engine::GameObject* sp = engine::GameObject::Find("Spawn-Points");
        ASSERT_NE(sp, nullptr);
        auto* points = sp->GetComponent<XQ::Common::PlayerSpawnPoints>();
        ASSERT_NE(points, nullptr);
        ASSERT_GE(points->SpawnPoints.size(), 10u);
        for (const auto& p : points->SpawnPoints) {
            ASSERT_TRUE(p.CarPoint && p.CharacterPoint);
            float y = 0;
            EXPECT_NE(GroundUnder(p.CarPoint->position(), &y), nullptr) << "car point over nothing";
            // The place may sit up to half a metre above or below the surface the ray struck. If
            // the ray struck nothing, y is still 0 and the check before this one has already
            // reported it.
            EXPECT_NEAR(p.CarPoint->position().y, y, 0.5f);
            EXPECT_NE(GroundUnder(p.CharacterPoint->position()), nullptr) << "character point over nothing";
        }
        // Bots drive by the "Car" agent's mesh: the first and last places are joined.
        const int car = engine::NavMesh::GetAgentTypeIDByName("Car");
        ASSERT_NE(car, engine::NavMesh::kNoAgentType);
        engine::NavMeshPath path;
        // A true result is not enough by itself: the status is checked next, so that a path which
        // stops short of the last place does not pass.
        ASSERT_TRUE(engine::NavMesh::CalculatePath(points->SpawnPoints.front().CarPoint->position(),
                                                   points->SpawnPoints.back().CarPoint->position(),
                                                   engine::NavMeshQueryFilter{car, -1}, path));
        EXPECT_EQ(path.status(), engine::NavMeshPathStatus::PathComplete);
    }
}

// What a phone must draw from any spawn place: the driving view behind the car there.
TEST_F(Maps, EverySpawnViewStaysWithinTheDrawBudget) {
    // This estimate needs no window: it asks which renderers the camera would see and adds up
    // their meshes. Shadow passes are not in the sum; the window test counts the calls of a frame
    // really drawn.
    for (const auto& name : CatalogueMaps()) {
        SCOPED_TRACE(name);
        engine::PlayerLoop::ResetAll();
        Load(name);
        engine::GameObject* camGo = engine::GameObject::Find("Map Camera");
        ASSERT_NE(camGo, nullptr);
        auto* cam = camGo->GetComponent<engine::Camera>();
        auto* points = engine::GameObject::Find("Spawn-Points")->GetComponent<XQ::Common::PlayerSpawnPoints>();
        std::size_t worstTriangles = 0, worstDraws = 0;
        for (const auto& p : points->SpawnPoints) {
            engine::Transform* car = p.CarPoint.get();
            // Puts the camera 9 m behind the car and 3.5 m up. A car at the origin facing +Z gives
            // a camera at (0, 3.5, -9).
            camGo->transform()->set_position(car->position() - car->forward() * 9.0f + Vector3(0, 3.5f, 0));
            // The 12 degree tilt is multiplied on the right, so it turns about the car's own side
            // axis whichever way the car faces.
            camGo->transform()->set_rotation(car->rotation() * engine::Quaternion::Euler(12, 0, 0));
            std::size_t triangles = 0, draws = 0;
            for (engine::Renderer* r : engine::RenderSystem::VisibleRenderers(*cam)) {
                auto* mf = r->gameObject()->GetComponent<engine::MeshFilter>();
                if (!mf || !mf->sharedMesh) continue;
                // Three indices make one triangle, so a part with 36 indices adds 12.
                for (int k = 0; k < mf->sharedMesh->subMeshCount(); ++k) triangles += mf->sharedMesh->GetIndexCount(k) / 3;
                // Each part of a mesh is counted as one draw: a visible mesh with three parts adds
                // three.
                draws += static_cast<std::size_t>(mf->sharedMesh->subMeshCount());
            }
            // The two maxima are kept apart, so they may come from different spawn places.
            worstTriangles = std::max(worstTriangles, triangles);
            worstDraws = std::max(worstDraws, draws);
        }
        EXPECT_LT(worstTriangles, 300000u);
        EXPECT_LT(worstDraws, 400u);
        std::printf("[budget] %s: at most %zu triangles and %zu mesh parts in view from a spawn place\n", name.c_str(),
                    worstTriangles, worstDraws);
    }
}

// The facing check further down needs a dot product above 0.7, which allows a waypoint to point
// about 45 degrees away from the next one. A course stored in reverse would give negative values
// and fail.
TEST_F(Maps, RaceWaypointsFormAClosedLoopInOrder) {
    Load("Circuit");
    const auto wps = Children("Race Waypoints");
    ASSERT_GE(wps.size(), 20u);
    double length = 0;
    for (std::size_t i = 0; i < wps.size(); ++i) {
        // The modulo joins the last waypoint to the first: with 50 waypoints, index 49 is measured
        // against index 0. The closing gap therefore obeys the same limits as the others and is
        // part of the length.
        Vector3 a = wps[i]->position(), b = wps[(i + 1) % wps.size()]->position();
        float gap = Vector3::Distance(a, b);
        length += gap;
        EXPECT_LT(gap, 45.0f) << "waypoint " << i;
        // Each waypoint faces the next one: the course runs in index order.
        EXPECT_GT(Vector3::Dot(wps[i]->forward(), (b - a).normalized()), 0.7f) << "waypoint " << i;
    }
    // With gaps under 45 m, a course of 2000 m needs at least 45 waypoints, so this asks for more
    // than the count of 20 checked at the start.
    EXPECT_GE(length, 2000.0);
    EXPECT_LE(length, 4000.0);
    EXPECT_EQ(Children("Start Grid").size(), 10u);
    Json paths = ReadContent("maps/Circuit/Paths.json");
    EXPECT_TRUE(paths.contains("pitLane"));
    // Indexing a missing key of a non-const Json value creates a null there, and null counts as
    // empty, so absent brake zones fail here just as an empty list does.
    EXPECT_FALSE(paths["courses"][0]["brakeZones"].empty());
}

TEST_F(Maps, CityTrafficPathRunsOnAsphaltAndClosesEndToStart) {
    Load("City");
    const auto pts = Children("Traffic Path");
    ASSERT_GE(pts.size(), 100u);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The last point is paired with the first, so the spacing limit below also proves that the
        // path closes.
        Vector3 a = pts[i]->position(), b = pts[(i + 1) % pts.size()]->position();
        EXPECT_LE(Vector3::Distance(a, b), 20.5f) << "point " << i;
        engine::Collider* ground = GroundUnder(a);
        // Fatal, because the collider is dereferenced on the next lines.
        ASSERT_NE(ground, nullptr) << "point " << i;
        ASSERT_TRUE(ground->sharedMaterial);
        // The surface is recognised by the resource path of its physics material, so renaming or
        // moving that material breaks this test even if the road is unchanged.
        EXPECT_EQ(ground->sharedMaterial->path, "PhysicMaterials/Asphalt") << "point " << i;
    }
    for (const char* place : {"Fuel Station", "Repair Station", "Police Post", "Crash Hammer 0", "Locked Parked Car"})
        EXPECT_NE(engine::GameObject::Find(place), nullptr) << place;
}

TEST_F(Maps, HighwayLanesAndMarkersHoldAFullThrottleMinuteOfTheFastestCar) {
    Load("Highway");
    const auto lanes = Children("Highway Lanes");
    ASSERT_EQ(lanes.size(), 4u);
    // Lanes 0 and 1 carry traffic towards -X: they lie left of +X, at +Z.
    EXPECT_GT(lanes[0]->position().z, lanes[1]->position().z);
    EXPECT_GT(lanes[1]->position().z, 0.0f);
    EXPECT_LT(lanes[2]->position().z, 0.0f);
    EXPECT_GT(lanes[2]->position().z, lanes[3]->position().z);
    engine::GameObject* start = engine::GameObject::Find("Start");
    engine::GameObject* end = engine::GameObject::Find("End");
    ASSERT_TRUE(start && end);
    // The highway runs along +X, so its length is a plain difference of x, and End must lie on the
    // larger side.
    const float length = end->transform()->position().x - start->transform()->position().x;
    EXPECT_GE(length, 5000.0f);
    // The fastest car of the game at its top speed for a minute, from the first spawn place.
    engine::GameObject* prefab = engine::Resources::LoadPrefab("vehicle/Cars/TestCar");
    ASSERT_NE(prefab, nullptr);
    // Dividing by 3.6 turns km/h into m/s. A top speed of 300 would give about 83.3 m/s, or 5000 m
    // in the minute checked below.
    const float top = prefab->GetComponent<TorvaCarControllerV>()->maxspeed / 3.6f;
    const float from = Children("Spawn-Points")[1]->position().x;
    // The car is taken to run at top speed from the first moment, which covers more road than a
    // start from rest, so the limit errs on the long side.
    EXPECT_GT(end->transform()->position().x - from, top * 60.0f);
}

// Here the car is really simulated, unlike the test before, which only compares distances.
TEST_F(Maps, FullThrottleMinuteOnTheHighwayStaysOnTheRoad) {
    Load("Highway");
    auto* points = engine::GameObject::Find("Spawn-Points")->GetComponent<XQ::Common::PlayerSpawnPoints>();
    engine::Transform* at = points->SpawnPoints[0].CarPoint.get();
    engine::GameObject* car =
        engine::Instantiate(engine::Resources::LoadPrefab("vehicle/Cars/TestCar"), at->position(), at->rotation());
    ASSERT_NE(car, nullptr);
    auto* controller = car->GetComponent<TorvaCarControllerV>();
    ASSERT_NE(controller, nullptr);
    // One sample at time 0 is the whole script, and nothing later in the 60 seconds replaces it.
    std::vector<TorvaCarScriptedDrive::Sample> full{{0.0f, 1.0f}};
    std::ostringstream report;
    const float startZ = at->position().z;
    TorvaCarScriptedDrive::Drive(controller, full, 60.0f, report);
    Vector3 p = car->transform()->position();
    std::printf("[drive] %.1f m along the highway in 60 s, %.2f m off the lane\n", p.x - at->position().x, p.z - startZ);
    // 1500 m in 60 s is a mean of 25 m/s, or 90 km/h, which a car that stalls or hits something
    // early would not reach. The drive report is printed if it falls short.
    EXPECT_GT(p.x, at->position().x + 1500.0f) << report.str();
    EXPECT_LT(p.x, engine::GameObject::Find("End")->transform()->position().x);
    // Sideways drift is measured against the start's z, which works because the road runs along x.
    EXPECT_NEAR(p.z, startZ, 6.0f) << "left its lanes";
    EXPECT_GT(p.y, -0.5f) << "fell through";
    // Together with the lower limit this keeps the final height between -0.5 and 1.5 m, so a car
    // thrown into the air at the end fails too.
    EXPECT_LT(p.y, 1.5f);
}

TEST_F(Maps, KingArenaHasCrownPointsAndRamps) {
    Load("KingArena");
    const auto crowns = Children("Crown Spawn Points");
    ASSERT_GE(crowns.size(), 5u);
    for (auto* c : crowns) EXPECT_NE(GroundUnder(c->position()), nullptr);
    // A ramp between the north spawn place and the centre rises towards the centre.
    float y = 0;
    // The ray goes from height 5 down to -1 at z = 35. Flat floor near zero would also be hit, so
    // it is the height above 1 m that shows a ramp is there.
    ASSERT_NE(GroundUnder(Vector3(0, 2, 35), &y), nullptr);
    EXPECT_GT(y, 1.0f);
}

}  // namespace

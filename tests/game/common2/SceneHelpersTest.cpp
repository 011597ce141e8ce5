/*
 * Checks two scene helpers: one picks a spawn point pair and publishes it in a static member, the
 * other finds or makes the camera used for visibility tests. Bad indices give an empty pair and a
 * log entry. Both refer to objects that a scene may destroy, so the tests destroy some and expect
 * null or a replacement.
 */
#include "Common2Test.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/Common/Util/ActiveCameraHelper.h"
#include "game/Common/Util/PlayerSpawnPoints.h"

using namespace XQ::Common;

class SceneHelpersTest : public Common2Test {};

TEST_F(SceneHelpersTest, SpawnPointIndices) {
    engine::LogCapture log;
    // Must run before the component is added below, while there is none to ask.
    EXPECT_TRUE(PlayerSpawnPoints::SetActiveSpawnPoint(0).IsEmpty());  // no map loaded: no crash
    auto* points = engine::GameObject::Create("Spawns")->AddComponent<PlayerSpawnPoints>();
    auto* character = engine::GameObject::Create("c0")->transform();
    auto* car = engine::GameObject::Create("car0")->transform();
    points->SpawnPoints.push_back({character, car});
    // Half filled, yet not empty: the random pick further down may land on it and must still pass.
    points->SpawnPoints.push_back({character, nullptr});

    EXPECT_EQ(PlayerSpawnPoints::SetActiveSpawnPoint(0).CarPoint.get(), car);
    EXPECT_EQ(PlayerSpawnPoints::ActiveSpawnPoint.CharacterPoint.get(), character);
    // With two entries, -1 and 2 are the nearest indices outside the range.
    for (int bad : {-1, 2}) {
        EXPECT_TRUE(points->GetSpawnPoint(bad).IsEmpty());
        EXPECT_EQ(log.CountContaining("PlayerSpawnPoints::GetSpawnPoint: Index (" + std::to_string(bad) +
                                      ") out of range."),
                  1);
    }
    EXPECT_TRUE(PlayerSpawnPoints::SetActiveSpawnPoint(5).IsEmpty());
    // A failed choice clears the earlier pair instead of leaving it in force.
    EXPECT_TRUE(PlayerSpawnPoints::ActiveSpawnPoint.IsEmpty());
    EXPECT_FALSE(points->GetRandomPoint().IsEmpty());

    // The chosen pair outlives its objects without dangling.
    PlayerSpawnPoints::SetActiveSpawnPoint(0);
    // Only the car goes; its reference in the published pair then reads as null.
    engine::Object::DestroyImmediate(car->gameObject());
    EXPECT_EQ(PlayerSpawnPoints::ActiveSpawnPoint.CarPoint.get(), nullptr);

    points->SpawnPoints.clear();
    EXPECT_TRUE(points->GetRandomPoint().IsEmpty());
    EXPECT_EQ(log.CountContaining("No spawn points available."), 1);
}

TEST_F(SceneHelpersTest, ActiveCameraIsMadeOnceAndCullingWorks) {
    engine::LogCapture log;
    ActiveCameraHelper* helper = ActiveCameraHelper::Instance();
    ASSERT_TRUE(helper);
    engine::Camera* cam = helper->ActiveCamera();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->gameObject()->name(), "Camera");
    // A second call returns the same camera, so the creation message below is logged only once.
    EXPECT_EQ(helper->ActiveCamera(), cam);
    EXPECT_EQ(log.CountContaining("[ActiveCameraHelper] Creating new Camera!"), 1);

    // Ten units along the view direction; multiplied by -1 the same box lies behind the camera.
    engine::Vector3 ahead = cam->transform()->forward() * 10.0f;
    EXPECT_TRUE(helper->CheckIfVisible(engine::Bounds(ahead, {1, 1, 1})));
    EXPECT_FALSE(helper->CheckIfVisible(engine::Bounds(ahead * -1.0f, {1, 1, 1})));
    EXPECT_TRUE(helper->CheckIfVisible(engine::Bounds({0, 0, 0}, {2, 2, 2})));  // around the camera

    // A destroyed camera is replaced by the scene's main camera.
    auto* mainGo = engine::GameObject::Create("Main");
    // The tag is what marks this camera as the scene's main one when the helper looks for a
    // replacement.
    mainGo->set_tag("MainCamera");
    auto* mainCam = mainGo->AddComponent<engine::Camera>();
    engine::Object::DestroyImmediate(cam->gameObject());
    EXPECT_EQ(helper->ActiveCamera(), mainCam);
}

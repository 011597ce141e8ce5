// The car spawner: the frame timeline of a build, the template cache, a failed build, and the
// creation data of a networked car.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/Game-Files/Scripts/Data/CarInfo.h"
#include "game/Game-Files/Scripts/GameCars.h"
#include "game/VehicleController/CarSpawner.h"
#include "game/VehicleController/Customization/CarCustomization.h"
#include "tests/game/flow/FlowTest.h"

using engine::Vector3;
using XQ::VehicleController::CarSpawner;

namespace {

// Runs the car spawner's build coroutine frame by frame and checks the car it leaves behind. Build
// starts the coroutine and hands back its success flag, and the tests step the player loop until
// the flag, IsLoadingCar and CurrentCar settle. The two marker points stand 10 m apart, so a car's
// position tells which of them it was placed at. The last test needs no frames, because the
// creation data is made by a static call.
class CarSpawnerTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        spawner = CarSpawner::Instance();
        spawnPoint = Point("Car-Point", Vector3(0, 0.2f, 0));
        initPoint = Point("Character-Point", Vector3(10, 0.2f, 0));
    }
    static engine::Transform* Point(const char* name, Vector3 at) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->set_position(at);
        return go->transform();
    }
    // The flag is shared between the coroutine and the test, so the test can poll it while frames
    // run. It starts false, so an unfinished build and a failed one look alike; IsLoadingCar tells
    // them apart.
    std::shared_ptr<bool> Build(const char* id, engine::Transform* init) {
        auto ok = std::make_shared<bool>(false);
        spawner->StartCoroutine(spawner->CreatePlayerCar(id, spawnPoint, init, nullptr, true, ok));
        return ok;
    }

    CarSpawner* spawner = nullptr;
    engine::Transform* spawnPoint = nullptr;
    engine::Transform* initPoint = nullptr;
};

}  // namespace

TEST_F(CarSpawnerTest, ACarStartsAtTheInitialisationPointAndMovesToTheSpawnPointKinematic) {
    auto ok = Build("TestCar", initPoint);
    EXPECT_TRUE(spawner->IsLoadingCar);
    // No frame has been stepped yet: StartCoroutine runs the build up to its first wait, so the
    // car already exists here under its plain clone name.
    engine::GameObject* car = engine::GameObject::Find("TestCar(Clone)");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->transform()->position(), initPoint->position());
    engine::Rigidbody* body = car->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    bool wasKinematicAtSpawn = false;
    // The loop stops once the build reports success and gives up after six frames.
    for (int frame = 0; frame < 6 && !*ok; ++frame) {
        engine::PlayerLoop::Step(1);
        // The pose is noted on each kinematic frame and the last one counts, so the car must be at
        // the spawn point when physics takes over again.
        if (body->isKinematic) wasKinematicAtSpawn = car->transform()->position() == spawnPoint->position();
    }
    EXPECT_TRUE(*ok);
    EXPECT_TRUE(wasKinematicAtSpawn);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_FALSE(spawner->IsLoadingCar);
    EXPECT_EQ(spawner->CurrentCar.get(), car);
    auto* look = car->GetComponent<XQ::CarCustomization::CarCustomization>();
    ASSERT_NE(look, nullptr);
    EXPECT_NE(look->CustomData, nullptr) << "dressed with the default look";

    // Without an initialisation point the car is made at the spawn point.
    auto again = Build("TestCar", nullptr);
    engine::PlayerLoop::Step(1);  // the previous car is gone at the end of the frame
    // By now the car has its local-player prefix. The step above also matters because the previous
    // car has the same name and would otherwise still be there to be found.
    engine::GameObject* second = engine::GameObject::Find("YOU_TestCar(Clone)");
    ASSERT_NE(second, nullptr);
    // A frame of physics has run: it stands near the spawn point, far from the other point.
    EXPECT_LT(Vector3::Distance(second->transform()->position(), spawnPoint->position()), 0.5f);
    engine::PlayerLoop::Step(6);
    EXPECT_TRUE(*again);
    EXPECT_EQ(spawner->CurrentCar.get(), second);
}

TEST_F(CarSpawnerTest, TheSecondBuildOfACarUsesTheCachedTemplate) {
    auto first = Build("TestCar", nullptr);
    engine::PlayerLoop::Step(6);
    // Without a successful first build there would be no cached template, and the second build
    // would prove nothing.
    ASSERT_TRUE(*first);
    // The catalogue now points nowhere: only the cache can still build the car.
    const_cast<CarInfo*>(GameCars::GetCar("TestCar"))->Path = "vehicle/Cars/Nowhere";
    auto second = Build("TestCar", nullptr);
    engine::PlayerLoop::Step(6);
    EXPECT_TRUE(*second);
    EXPECT_FALSE(logs.Contains("Could not find any GameObject"));
}

TEST_F(CarSpawnerTest, AFailedBuildLeavesNoCurrentCarAndClearsTheLoadingFlag) {
    auto first = Build("TestCar", nullptr);
    engine::PlayerLoop::Step(6);
    ASSERT_TRUE(*first);
    // The good build comes first so that a null CurrentCar afterwards shows that the old car was
    // removed, not that none was ever set.
    auto failed = Build("NoSuchCar", nullptr);
    engine::PlayerLoop::Step(2);
    EXPECT_FALSE(*failed);
    EXPECT_FALSE(spawner->IsLoadingCar);
    EXPECT_EQ(spawner->CurrentCar.get(), nullptr) << "the previous car was destroyed";
    EXPECT_TRUE(logs.Contains("[GarageCarSpawner] No such car, uid: NoSuchCar"));
}

TEST_F(CarSpawnerTest, ANetworkedCarCarriesItsLookAFalseBotFlagAndTheNickName) {
    XQ::CarCustomization::CarCustomData look;
    look.WheelsSmokeColor = "00FF00FF";
    const engine::net::ValueList data = CarSpawner::PlayerCarCreationData(look, "Sam");
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].as_text(), look.ToJson());
    // The order is look, bot flag, nickname. The kind is checked before the value is read, since a
    // receiver goes by position and kind.
    ASSERT_TRUE(data[1].is(engine::net::NetKind::Bool));
    EXPECT_FALSE(data[1].as_bool());
    EXPECT_EQ(data[2].as_text(), "Sam");
}

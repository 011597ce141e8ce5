#include <algorithm>
#include <filesystem>
#include <vector>

#include "PeripheryWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/TorvaCarController/Scripts/TorvaCarRecorder.h"
#include "game/TorvaCarController/Scripts/TorvaCarRecords.h"

namespace {

// Notes the car's pose and throttle at every physics step.
class PathProbe : public engine::Component {
    ENGINE_COMPONENT(PathProbe)
public:
    engine::Ref<TorvaCarControllerV> car;
    std::vector<engine::Vector3> path;
    std::vector<float> throttle;
    void FixedUpdate() override {
        if (!car) return;
        path.push_back(car->transform()->position());
        throttle.push_back(car->throttleInput);
    }
};

class Recorder : public periphery::World {
protected:
    void SetUp() override {
        World::SetUp();
        vehicle_test::MakeGround("Ground", 0, 0, 400, 400, 0, "PhysicMaterials/Asphalt");
        carTemplate = vehicle_test::MakeCarTemplate();
        car = vehicle_test::SpawnCar(carTemplate, {0, 0.1f, 0});
        engine::GameObject* go = engine::GameObject::Create("Recorder");
        recorder = go->AddComponent<TorvaCarRecorder>();
        recorder->carController = car;
        probe = go->AddComponent<PathProbe>();
        Frames(50);  // settle on the ground
    }
    engine::GameObject* carTemplate = nullptr;
    TorvaCarControllerV* car = nullptr;
    TorvaCarRecorder* recorder = nullptr;
    PathProbe* probe = nullptr;
};

}  // namespace

// A drive is recorded step by step and replayed to the same inputs and the same path.
TEST_F(Recorder, ReplaysARecordedDriveToTheSamePath) {
    engine::LogCapture log;
    recorder->Record();
    for (int i = 0; i < 100; ++i) {
        vehicle_test::Drive(car, i < 70 ? 0.8f : 0.0f, i >= 70 ? 0.5f : 0.0f, i > 30 ? 0.6f : 0.0f);
        Frames(1);
    }
    recorder->Record();  // ends and saves
    EXPECT_TRUE(log.Contains("Record saved!"));
    ASSERT_TRUE(recorder->recorded);
    const TorvaCarRecorder::Recorded& rec = *recorder->recorded;
    EXPECT_EQ(rec.recordName, "0_" + car->gameObject()->name());
    ASSERT_EQ(rec.inputs.size(), 100u);
    EXPECT_EQ(rec.transforms.size(), 100u);
    EXPECT_EQ(rec.rigids.size(), 100u);
    ASSERT_EQ(TorvaCarRecords::Instance()->records.size(), 1u);
    float travelled =
        engine::Vector3::Distance(rec.transforms.front().position, rec.transforms.back().position);
    ASSERT_GT(travelled, 2.0f) << "the car should have driven somewhere";

    // Park the car elsewhere with no input of its own, then replay.
    vehicle_test::Drive(car, 0.0f);
    car->transform()->set_position({30, 0.5f, -20});
    Frames(20);
    probe->car = car;
    recorder->Play();
    EXPECT_TRUE(car->externalController);
    EXPECT_EQ(recorder->mode, TorvaCarRecorder::Mode::Play);
    Frames(100);
    ASSERT_GE(probe->path.size(), 100u);
    float worst = 0.0f;
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(probe->throttle[i], rec.inputs[i].throttleInput) << "step " << i;
        worst = std::max(worst, engine::Vector3::Distance(probe->path[i], rec.transforms[i].position));
    }
    EXPECT_LT(worst, 0.05f);
    // The recording is over: the car's own input is back in control.
    Frames(2);
    EXPECT_EQ(recorder->mode, TorvaCarRecorder::Mode::Neutral);
    EXPECT_FALSE(car->externalController);
}

TEST_F(Recorder, TogglesAndInterruptions) {
    recorder->Record();
    Frames(10);
    recorder->Record();
    ASSERT_EQ(recorder->recorded->inputs.size(), 10u);
    // A third Record starts an empty recording; a second save is named from the count.
    recorder->Record();
    EXPECT_TRUE(recorder->Inputs.empty());
    Frames(5);
    recorder->Record();
    EXPECT_EQ(recorder->recorded->recordName, "1_" + car->gameObject()->name());

    // Play during a replay stops it.
    recorder->Play();
    Frames(2);
    recorder->Play();
    EXPECT_EQ(recorder->mode, TorvaCarRecorder::Mode::Neutral);
    EXPECT_FALSE(car->externalController);

    // Record during a replay ends the replay; the new recording is not cut short by it.
    recorder->Play();
    Frames(1);
    recorder->Record();
    EXPECT_FALSE(car->externalController);
    Frames(8);
    EXPECT_EQ(recorder->mode, TorvaCarRecorder::Mode::Record);
    recorder->Record();
    EXPECT_EQ(recorder->recorded->inputs.size(), 8u);

    // Play and Play again within one step: only the newest replay runs, to its full length.
    recorder->Play();
    recorder->Play();
    recorder->Play();
    Frames(7);
    EXPECT_EQ(recorder->mode, TorvaCarRecorder::Mode::Play);
    Frames(2);
    EXPECT_EQ(recorder->mode, TorvaCarRecorder::Mode::Neutral);

    // A recording without poses starts without moving the car.
    TorvaCarRecorder::Recorded bare;
    bare.inputs.resize(3);
    engine::Vector3 before = car->transform()->position();
    engine::LogCapture log;
    recorder->Play(bare);
    EXPECT_TRUE(log.Contains("Replaying record New Record"));
    EXPECT_EQ(car->transform()->position(), before);
    recorder->Stop();
    EXPECT_FALSE(car->externalController);
}

TEST_F(Recorder, MissingRecordsAssetIsNotReportedAsSaved) {
    struct RootGuard {
        std::filesystem::path old = engine::Resources::contentRoot();
        ~RootGuard() { engine::Resources::SetContentRoot(old); }
    } guard;
    engine::Resources::SetContentRoot("no-such-content-folder");
    engine::LogCapture log;
    recorder->Record();
    Frames(3);
    recorder->Record();
    EXPECT_FALSE(log.Contains("Record saved!"));
    EXPECT_TRUE(log.Contains("\"QVR_Records\" is missing"));
    // Still replayable in this run.
    ASSERT_TRUE(recorder->recorded);
    recorder->Play();
    EXPECT_EQ(recorder->mode, TorvaCarRecorder::Mode::Play);
}

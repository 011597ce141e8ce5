// The scripted drive over the shipped test map and car.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

namespace {

// A drive is a JSON list of timed inputs; RunText checks it, plays it on a named map and writes
// one JSON row per second to out, or the reason for a refusal to err. It returns 2 for a refused
// list and 0 for a finished drive. The map's objects stay alive after the drive, so the second
// test goes on to find and move the same car. The loop and the preferences are shared state, so
// each test starts from a reset loop and an in-memory store.
class ScriptedDrive : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }
};

TEST_F(ScriptedDrive, MalformedFilesAreRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The reasons are matched as fragments, so the wording around them may change. 1e300 is a
    // valid JSON number but too large for a float.
    const Case cases[] = {
        {"{\"t\": 0}", "list"},
        {"[{\"t\": 0, \"throttle\": 1", "JSON"},
        {"[3]", "not an object"},
        {"[{\"throttle\": 1}]", "no \"t\""},
        {"[{\"t\": \"soon\"}]", "\"t\" must be a number"},
        {"[{\"t\": -1}]", "negative"},
        {"[{\"t\": 2}, {\"t\": 1}]", "go back"},
        {"[{\"t\": 0, \"steer\": true}]", "\"steer\" must be a number"},
        {"[{\"t\": 0, \"brake\": 1e300}]", "out of range"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(TorvaCarScriptedDrive::RunText("TestDrive", c.text, 1.0f, out, err), 2) << c.text;
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << c.text << " -> " << err.str();
        // A refused list gives no rows at all, so a reader of out cannot mistake it for a short
        // drive.
        EXPECT_TRUE(out.str().empty());
    }
    std::vector<TorvaCarScriptedDrive::Sample> s;
    std::string error;
    // Unknown keys such as colour are passed over, and a sample with nothing but its time is
    // accepted.
    ASSERT_TRUE(TorvaCarScriptedDrive::Parse("[{\"t\": 0, \"throttle\": 1, \"colour\": \"red\"}, {\"t\": 2}]", s, error));
    ASSERT_EQ(s.size(), 2u);
    // A sample holds until the next one's time and gives way exactly on it.
    EXPECT_EQ(TorvaCarScriptedDrive::At(s, 1.99f), &s[0]);
    EXPECT_EQ(TorvaCarScriptedDrive::At(s, 2.0f), &s[1]);
}

TEST_F(ScriptedDrive, TestMapDriveReportsEverySecondAndEnds) {
    std::ostringstream out, err;
    // Full throttle for 6 s, then a handbrake turn on light throttle, then the brake from 7.5 s;
    // the row checks below rely on these phases.
    const char* drive = R"([{"t": 0, "throttle": 1}, {"t": 6, "throttle": 0.3, "steer": 1, "handbrake": 1},
                            {"t": 7.5, "brake": 1}])";
    ASSERT_EQ(TorvaCarScriptedDrive::RunText("TestDrive", drive, 9.5f, out, err), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    std::vector<engine::Json> rows;
    while (std::getline(lines, line)) rows.push_back(engine::Json::parse(line));
    ASSERT_EQ(rows.size(), 10u);  // seconds 1..9 and the end at 9.5
    for (const char* key : {"t", "speed_kmh", "rpm", "gear", "x", "y", "z", "drift"})
        EXPECT_TRUE(rows[0].contains(key)) << key;
    EXPECT_FLOAT_EQ(rows.back()["t"].get<float>(), 9.5f);
    // Row i is second i + 1, so this compares 5 s with 2 s, both under full throttle.
    EXPECT_GT(rows[4]["speed_kmh"].get<float>(), rows[1]["speed_kmh"].get<float>());
    EXPECT_GT(rows[5]["gear"].get<int>(), 0);
    EXPECT_GT(rows[5]["z"].get<float>(), 40.0f);
    bool drifted = false;
    // The slide may show in only one of the sampled rows, so one is enough.
    for (const auto& r : rows) drifted = drifted || r["drift"].get<bool>();
    EXPECT_TRUE(drifted);
    // The test map's drift manager heard the player's car.
    auto* drift = engine::FindObjectOfType<DriftManager>();
    ASSERT_NE(drift, nullptr);
    auto* car = engine::FindObjectOfType<TorvaCarControllerV>();
    EXPECT_NE(car->manager.get(), nullptr);
    // The map's patches are told apart by their grounds: grass, sand, gravel.
    struct Patch {
        float x, z;
        int ground;
    };
    // The last point lies outside the three patches and must give index 0.
    for (Patch p : {Patch{-45, 60, 1}, Patch{45, 60, 2}, Patch{-45, -45, 3}, Patch{10, 10, 0}}) {
        car->transform()->SetPositionAndRotation(engine::Vector3(p.x, 0.3f, p.z), engine::Quaternion::identity());
        // Stopped first, so that speed left from the drive or the last patch does not carry the
        // car off the ground being checked.
        car->rigid()->set_velocity(engine::Vector3::zero());
        // Half a second for the car to drop from 0.3 m and for its wheels to touch the new ground.
        engine::PlayerLoop::Step(25, 0.02f);
        EXPECT_EQ(car->RearLeftWheelCollider->groundIndex(), p.ground) << p.x << "," << p.z;
    }
}

}  // namespace

// A lap of the test map, driven headless by the scripted drive from the input file kept here:
// away from the start across the grounds, round, and back. Every report line must hold finite
// numbers, and the car must end on its wheels on the ground, near where it started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"

namespace {

constexpr float kLapSeconds = 40.0f;

class TestDriveLap : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }
};

// A report line's numbers are all there and finite (a NaN would be written as null).
bool FiniteNumbers(const engine::Json& j) {
    for (const char* key : {"t", "speed_kmh", "rpm", "gear", "direction", "x", "y", "z"}) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number() || !std::isfinite(it->get<double>())) return false;
    }
    return true;
}

TEST_F(TestDriveLap, ALapOfTheMapEndsOnTheGroundWithoutNaN) {
    std::ostringstream out, err;
    ASSERT_EQ(TorvaCarScriptedDrive::Run("TestDrive", std::string(CARGAME_APP_TEST_DIR) + "/lap.json",
                                         kLapSeconds, out, err),
              TorvaCarScriptedDrive::kOk)
        << err.str();
    EXPECT_EQ(out.str().find("null"), std::string::npos);

    std::vector<engine::Json> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) {
        engine::Json j = engine::Json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        ASSERT_TRUE(FiniteNumbers(j)) << line;
        lines.push_back(j);
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLapSeconds));

    // Round the map and back: the path winds once about the middle of the ground it covers,
    // goes far from the start and ends near it.
    const engine::Vector3 start(10.0f, 0.0f, 10.0f);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f, farthest = 0.0f, topSpeed = 0.0f;
    std::vector<engine::Vector3> path{start};
    for (const engine::Json& j : lines) {
        const engine::Vector3 p(j["x"].get<float>(), 0.0f, j["z"].get<float>());
        path.push_back(p);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        farthest = std::max(farthest, (p - start).magnitude());
        topSpeed = std::max(topSpeed, std::abs(j["speed_kmh"].get<float>()));
        // Never below the ground, never flying off.
        EXPECT_GT(j["y"].get<float>(), -0.5f) << j.dump();
        EXPECT_LT(j["y"].get<float>(), 5.0f) << j.dump();
    }
    const engine::Vector3 middle((minX + maxX) * 0.5f, 0.0f, (minZ + maxZ) * 0.5f);
    float winding = 0.0f;  // degrees turned about the middle
    for (size_t i = 1; i < path.size(); ++i) {
        const engine::Vector3 a = path[i - 1] - middle, b = path[i] - middle;
        winding += std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z) * 57.29578f;
    }
    EXPECT_GT(std::abs(winding), 330.0f);
    EXPECT_GT(maxX - minX, 100.0f);
    EXPECT_GT(maxZ - minZ, 100.0f);
    EXPECT_GT(farthest, 60.0f);
    EXPECT_GT(topSpeed, 40.0f);
    const engine::Json& last = lines.back();
    const engine::Vector3 end(last["x"].get<float>(), 0.0f, last["z"].get<float>());
    EXPECT_LT((end - start).magnitude(), 45.0f) << last.dump();

    // On its wheels, on the ground, at rest.
    TorvaCarControllerV* car = engine::FindObjectOfType<TorvaCarControllerV>();
    ASSERT_NE(car, nullptr);
    engine::Transform* t = car->transform();
    EXPECT_TRUE(std::isfinite(t->position().x) && std::isfinite(t->position().y) &&
                std::isfinite(t->position().z));
    EXPECT_GT(engine::Vector3::Dot(t->up(), engine::Vector3::up()), 0.9f);
    EXPECT_NEAR(t->position().y, 0.0f, 0.5f);
    EXPECT_TRUE(car->isGrounded);
    EXPECT_LT(std::abs(car->speed), 5.0f);
}

}  // namespace

#pragma once
// The small map the navigation tests share: a 40 m square plane, a wall across most of it with a
// gap at its north end, and a raised platform reached by a ramp.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"

namespace navtest {

using engine::Matrix4x4;
using engine::NavMeshBuildSource;
using engine::Quaternion;
using engine::Vector3;

// The wall stands at x = 0 from z = -20 to z = 8; the way round is north of it.
constexpr float kWallNorthEnd = 8.0f;
// The platform's top (y = 3) covers x 8..16, z -16..-8; the ramp climbs to its north edge from z = 0.24.
inline const Vector3 kPlatformTop{12.0f, 3.0f, -12.0f};

inline Matrix4x4 At(Vector3 p) {
    return Matrix4x4::TRS(p, Quaternion::identity(), Vector3::one());
}

inline std::vector<NavMeshBuildSource> MapSources() {
    std::vector<NavMeshBuildSource> s;
    s.push_back(NavMeshBuildSource::Quad(At({0, 0, 0}), {40, 0, 40}));
    s.push_back(NavMeshBuildSource::Box(At({0, 1.5f, -6}), {1, 3, 28}));
    s.push_back(NavMeshBuildSource::Box(At({12, 1.5f, -12}), {8, 3, 8}));
    NavMeshBuildSource ramp;
    ramp.vertices = {{10, 3, -8}, {14, 3, -8}, {14, 0, 0.24f}, {10, 0, 0.24f}};
    ramp.indices = {0, 1, 2, 0, 2, 3};
    s.push_back(ramp);
    return s;
}

inline engine::NavMeshBuildSettings MapSettings(float slope = 45.0f) {
    engine::NavMeshBuildSettings st;
    st.agentTypeID = 0;
    st.name = "Default";
    st.agentSlope = slope;
    st.voxelSize = 0.2f;
    return st;
}

inline std::shared_ptr<engine::NavMeshData> BuildMap(float slope = 45.0f) {
    return engine::NavMeshBuilder::BuildNavMeshData(MapSettings(slope), MapSources());
}

// Every test starts with an empty world holding the shared map.
class NavMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { map_ = BuildMap(); }
    static void TearDownTestSuite() { map_.reset(); }
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        ASSERT_TRUE(map_);
        ASSERT_TRUE(engine::NavMesh::AddNavMeshData(map_).valid());
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    static inline std::shared_ptr<engine::NavMeshData> map_;
};

// True when the segment a-b crosses the wall's footprint (x = 0 plane south of its north end).
inline bool CrossesWall(Vector3 a, Vector3 b) {
    if ((a.x < 0) == (b.x < 0)) return false;
    float t = a.x / (a.x - b.x);
    float z = a.z + (b.z - a.z) * t;
    return z < kWallNorthEnd;
}

}  // namespace navtest

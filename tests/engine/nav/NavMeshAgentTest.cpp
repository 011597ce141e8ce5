/*
 * Walks NavMeshAgent over the shared walled map in fixed frames and compares what it reports with
 * where its object ends up. The base fixture resets the engine and adds the map before a test body
 * runs, so an agent can find the mesh as soon as its component is added. Test bodies change
 * destinations, positions or the mesh between frames, then read the agent after PlayerLoop::Step
 * has let it react. With moves=false the test plays the owner and moves the object itself.
 */
#include "NavTestMap.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"

using namespace engine;
using namespace navtest;

namespace {

class NavAgentTest : public NavMapTest {
protected:
    // The position is set before AddComponent because the agent is placed on the mesh when it is
    // added: callers check isOnNavMesh or call SetDestination without stepping a frame first.
    NavMeshAgent* MakeAgent(Vector3 at, bool moves = true) {
        GameObject* go = GameObject::Create("Walker");
        go->transform()->set_position(at);
        auto* agent = go->AddComponent<NavMeshAgent>();
        agent->speed = 5.0f;
        agent->acceleration = 40.0f;
        agent->updatePosition = moves;
        return agent;
    }
    static constexpr float kDt = 1.0f / 30.0f;
};

TEST_F(NavAgentTest, WalksAroundTheWallToItsDestinationInSteppedFrames) {
    NavMeshAgent* agent = MakeAgent({-10, 0, -10});
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination({4, 0, -14}));
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);

    NavMeshPath route = agent->path();
    // A straight route has two corners, its ends. The wall lies between these two points, so at
    // least one bend is needed.
    ASSERT_GE(route.corners().size(), 3u);
    EXPECT_NEAR(route.corners().back().x, 4, 0.1f);
    for (size_t i = 1; i < route.corners().size(); ++i)
        EXPECT_FALSE(CrossesWall(route.corners()[i - 1], route.corners()[i]));
    EXPECT_NEAR(agent->remainingDistance(), route.length(), 0.05f);

    Transform* t = agent->transform();
    Vector3 last = t->position();
    int frames = 0;
    // 600 frames are 20 s. The route is over 35 m, which takes a little more than 7 s at 5 m/s, so
    // the bound only ends a walk that never arrives.
    for (; frames < 600 && agent->remainingDistance() > 0.0f; ++frames) {
        PlayerLoop::Step(1, kDt);
        Vector3 now = t->position();
        ASSERT_FALSE(CrossesWall(last, now)) << "frame " << frames;
        // One frame at 5 m/s covers 5/30, about 0.167 m; the extra millimetre absorbs float
        // rounding.
        EXPECT_LE(Vector3::Distance(last, now), agent->speed * kDt + 1e-3f);
        last = now;
    }
    EXPECT_LT(frames, 600);
    EXPECT_NEAR(t->position().x, 4, 0.05f);
    EXPECT_NEAR(t->position().z, -14, 0.05f);
    EXPECT_EQ(agent->desiredVelocity(), Vector3::zero());
    // Route length at 5 m/s, plus speeding up and braking.
    EXPECT_GT(frames * kDt, route.length() / agent->speed);
    // Turned towards where it went last.
    EXPECT_GT(Vector3::Dot(t->forward(), Vector3(0, 0, -1)), 0.5f);
}

TEST_F(NavAgentTest, DesiredVelocityPointsAtTheNextCornerAndEasesOutAtTheEnd) {
    NavMeshAgent* agent = MakeAgent({-10, 0, 15}, /*moves=*/false);
    ASSERT_TRUE(agent->SetDestination({10, 0, 15}));
    PlayerLoop::Step(1, kDt);
    Vector3 v = agent->desiredVelocity();
    // Full speed is expected after a single frame, although 40 m/s² would give only about 1.3 m/s
    // by then: the desired velocity is not limited by acceleration.
    EXPECT_NEAR(v.magnitude(), agent->speed, 1e-3f);
    EXPECT_GT(v.x, 4.9f);  // straight east: nothing in the way north of the wall

    // The owner moves the object; the agent follows and eases off near the end.
    agent->transform()->set_position({9.9f, 0, 15});
    PlayerLoop::Step(1, kDt);
    EXPECT_NEAR(agent->nextPosition().x, 9.9f, 0.05f);
    EXPECT_NEAR(agent->remainingDistance(), 0.1f, 0.05f);
    // Stopping from 5 m/s at 40 m/s² takes 25/80, about 0.31 m, so with 0.1 m left the agent has
    // to be below full speed.
    EXPECT_LT(agent->desiredVelocity().magnitude(), agent->speed);
    EXPECT_GT(agent->desiredVelocity().x, 0.0f);
    // It never moved its object itself.
    EXPECT_EQ(agent->transform()->position(), Vector3(9.9f, 0, 15));
}

TEST_F(NavAgentTest, FollowsItsTransformAcrossAJumpAndStaysOnTheSurfacePastTheEdge) {
    NavMeshAgent* agent = MakeAgent({-10, 0, -10}, /*moves=*/false);
    ASSERT_TRUE(agent->SetDestination({-10, 0, 15}));
    // Put across the wall: too far to have walked, so the agent is re-placed there and re-plans.
    agent->transform()->set_position({4, 0, -14});
    PlayerLoop::Step(1, kDt);
    EXPECT_NEAR(agent->nextPosition().x, 4, 0.05f);
    EXPECT_NEAR(agent->nextPosition().z, -14, 0.05f);
    ASSERT_TRUE(agent->hasPath());
    // The destination outlives the jump: the new path still ends at z = 15, now starting from the
    // other side of the wall.
    EXPECT_NEAR(agent->path().corners().back().z, 15, 0.1f);
    auto route = agent->path().corners();
    for (size_t i = 1; i < route.size(); ++i) EXPECT_FALSE(CrossesWall(route[i - 1], route[i]));

    // Driven off the mesh: the agent waits at the edge, still on the mesh.
    agent->transform()->set_position({4, 0, -30});
    PlayerLoop::Step(1, kDt);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->nextPosition().x, 4, 0.05f);
    // The plane ends at z = -20, and the mesh stops about 0.7 m inside it, so the nearest point to
    // z = -30 is near -19.3.
    EXPECT_NEAR(agent->nextPosition().z, -19.3f, 0.3f);
}

TEST_F(NavAgentTest, IsPlacedAgainWhenSwitchedBackOn) {
    NavMeshAgent* agent = MakeAgent({-10, 0, -10});
    ASSERT_TRUE(agent->SetDestination({10, 0, -10}));
    GameObject* go = agent->gameObject();

    go->SetActive(false);
    // Checked without a frame in between: switching the object off takes the agent off the mesh at
    // once and drops its path, and switching it on again does not bring the path back.
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    go->transform()->set_position({5, 0, 15});
    go->SetActive(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_NEAR(agent->nextPosition().x, 5, 0.05f);
    EXPECT_NEAR(agent->nextPosition().z, 15, 0.05f);

    // Switched on far from any mesh: off it, with one warning, and SetDestination refuses.
    agent->set_enabled(false);
    go->transform()->set_position({80, 0, 80});
    {
        LogCapture logs;
        agent->set_enabled(true);
        EXPECT_FALSE(agent->isOnNavMesh());
        EXPECT_FALSE(agent->SetDestination({0, 0, 15}));
        PlayerLoop::Step(3, kDt);
        // One warning in total for the switch-on, the refused SetDestination and three frames, so
        // a stranded agent does not fill the log.
        EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "not close enough"), 1);
    }
    // Once it comes within reach it is placed again.
    go->transform()->set_position({0, 0.3f, 15});
    PlayerLoop::Step(1, kDt);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->SetDestination({-10, 0, -10}));
}

TEST_F(NavAgentTest, AnUnknownAgentTypeIsNeverOnAMesh) {
    GameObject* go = GameObject::Create("Car");
    LogCapture logs;
    auto* agent = go->AddComponent<NavMeshAgent>();
    // Set after AddComponent has already run with the default id, so the frames below have to work
    // with the changed one.
    agent->agentTypeID = -1372625422;
    PlayerLoop::Step(2, kDt);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({10, 0, 15}));
    EXPECT_EQ(agent->desiredVelocity(), Vector3::zero());
}

TEST_F(NavAgentTest, LosesItsPlaceWhenTheMeshGoesAndFindsItWhenItComesBack) {
    NavMeshAgent* agent = MakeAgent({-10, 0, 15});
    ASSERT_TRUE(agent->SetDestination({10, 0, 15}));
    NavMesh::RemoveAllNavMeshData();
    PlayerLoop::Step(1, kDt);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    // The fixture still holds map_, so removing it from the world did not free it and the same
    // data can be added again.
    NavMesh::AddNavMeshData(map_);
    PlayerLoop::Step(1, kDt);
    EXPECT_TRUE(agent->isOnNavMesh());
}

TEST_F(NavAgentTest, DestroyedAgentLeavesTheLoopAlone) {
    NavMeshAgent* agent = MakeAgent({-10, 0, 15});
    ASSERT_TRUE(agent->SetDestination({10, 0, 15}));
    Object::Destroy(agent->gameObject());
    // The agent pointer must not be used from here on. Getting through these frames is the whole
    // check.
    PlayerLoop::Step(3, kDt);
    SUCCEED();
}

}  // namespace

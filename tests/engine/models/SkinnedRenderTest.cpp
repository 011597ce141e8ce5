// GPU posing of skinned meshes, with a real (software) OpenGL context in an invisible window;
// only a machine with no display at all skips it.
#include "../render/RenderTestUtil.h"
#include "ModelTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Window.h"

namespace {

class SkinnedRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        engine::WindowOptions o;
        o.hidden = true;
        o.width = 160;
        o.height = 120;
        o.vsync = false;
        if (!engine::Window::Open(o)) {
            if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display to render on";
            FAIL() << "a display exists but no OpenGL context could be made";
        }
    }
    void TearDown() override {
        engine::Window::Close();
        RenderTest::TearDown();
    }
};

TEST_F(SkinnedRenderTest, GpuPoseMatchesTheCpuPose) {
    auto* root = engine::GameObject::Create("Root");
    auto* tip = engine::GameObject::Create("Tip");
    tip->transform()->SetParent(root->transform(), false);
    tip->transform()->set_localPosition({0, 1, 0});
    auto* body = engine::GameObject::Create("Strip");
    body->transform()->set_position({0.5f, 0, 0});  // the posed mesh is in the renderer's own space
    auto* smr = body->AddComponent<engine::SkinnedMeshRenderer>();
    smr->sharedMesh = TwoBoneStrip();
    smr->bones = {root->transform(), tip->transform()};
    smr->RecalculateBoneBounds();
    tip->transform()->set_localRotation(engine::Quaternion::Euler(0, 0, 90));

    engine::Matrix4x4 model;
    auto drawn = smr->GetDrawMesh(nullptr, model);
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(smr->lastPosedOnGpu());
    std::vector<engine::Vector3> gpu;
    ASSERT_TRUE(engine::ReadBackPositions(*drawn, gpu));
    engine::Mesh cpu;
    smr->BakeMesh(cpu);
    ASSERT_EQ(gpu.size(), cpu.vertices.size());
    for (size_t i = 0; i < gpu.size(); ++i) EXPECT_VEC3_NEAR(gpu[i], cpu.vertices[i], 1e-4f);
    EXPECT_VEC3_NEAR(gpu[9], engine::Vector3(-1.5f, 1.1f, 0), 1e-4f);

    // And a whole frame draws it without GL errors.
    auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
    cam->transform()->set_position({0, 1, -5});
    engine::PlayerLoop::Step(1);
    EXPECT_TRUE(smr->isVisible());
}

}  // namespace

// GPU posing of skinned meshes, with a real (software) OpenGL context in an invisible window;
// only a machine with no display at all skips it.
#include "../render/RenderTestUtil.h"
#include "ModelTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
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

    // The pass leaves the program in use as it found it (the shadow pass draws on with its own).
    GLint program = -1;
    engine::gl::GetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

TEST_F(SkinnedRenderTest, ABentStripShowsBentOnScreen) {
    auto* root = engine::GameObject::Create("Root");
    auto* tip = engine::GameObject::Create("Tip");
    tip->transform()->SetParent(root->transform(), false);
    tip->transform()->set_localPosition({0, 1, 0});
    tip->transform()->set_localRotation(engine::Quaternion::Euler(0, 0, 90));  // the top half points to -x
    auto* body = engine::GameObject::Create("Strip");
    auto* smr = body->AddComponent<engine::SkinnedMeshRenderer>();
    smr->sharedMesh = TwoBoneStrip();
    smr->bones = {root->transform(), tip->transform()};
    smr->RecalculateBoneBounds();
    auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit"));
    mat->set_color(engine::Color::green());
    smr->set_sharedMaterial(mat);
    auto* sun = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
    sun->type = engine::LightType::Directional;
    sun->shadows = engine::LightShadows::Hard;  // the shadow pass asks for the posed mesh too
    auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = engine::Color::black();
    cam->targetTexture = std::make_shared<engine::RenderTexture>(64, 64);
    cam->transform()->set_position({0, 1, -4});
    engine::PlayerLoop::Step(1);
    EXPECT_TRUE(smr->isVisible());
    EXPECT_TRUE(smr->lastPosedOnGpu());
    auto shot = cam->targetTexture->ReadPixels();
    auto at = [&](engine::Vector3 world) {
        engine::Vector3 p = cam->WorldToScreenPoint(world);
        return shot->GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_GT(at({-0.8f, 1.0f, 0}).g, 0.5f);  // the bent tip
    EXPECT_GT(at({0, 0.5f, 0}).g, 0.5f);      // the lower half where it was
    EXPECT_LT(at({0, 1.8f, 0}).g, 0.1f);      // nothing where the unbent tip would be
}

}  // namespace

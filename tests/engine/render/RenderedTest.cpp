// Draws with a real (software) OpenGL context in an invisible window. CI runs it under a
// virtual display; only a machine with no display at all skips it.
#include <filesystem>

#include "RenderTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/UiBatch.h"
#include "engine/render/Window.h"

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {

class RenderedTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        engine::WindowOptions o;
        o.hidden = true;
        o.width = 320;
        o.height = 240;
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

    static engine::MeshRenderer* Solid(engine::PrimitiveType type, Color color, Vector3 pos,
                                       Vector3 scale = {1, 1, 1}) {
        GameObject* go = engine::Primitives::CreatePrimitive(type);
        go->transform()->set_position(pos);
        go->transform()->set_localScale(scale);
        auto* r = go->GetComponent<engine::MeshRenderer>();
        auto m = std::make_shared<engine::Material>(engine::Shader::Find("Lit"));
        m->set_color(color);
        r->set_sharedMaterial(m);
        return r;
    }
};

bool Reddish(Color c) {
    return c.r > 0.3f && c.r > c.g * 2.0f && c.r > c.b * 2.0f;
}

TEST_F(RenderedTest, LitBoxOnAPlaneWithShadowAndASecondCameraIntoATexture) {
    ASSERT_TRUE(engine::GraphicsDevice::hasContext());
    ASSERT_EQ(engine::Screen::width(), 320);
    engine::RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f);
    Solid(engine::PrimitiveType::Plane, Color::white(), {0, 0, 0});
    Solid(engine::PrimitiveType::Cube, Color::red(), {0, 0.5f, 0});
    // A mesh that failed to load shows in magenta.
    auto* missing = Solid(engine::PrimitiveType::Cube, Color::white(), {2.2f, 0.5f, 0});
    missing->GetComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::LoadOrPlaceholder("Nope/Missing");

    auto* sun = GameObject::Create("Sun")->AddComponent<engine::Light>();
    sun->type = engine::LightType::Directional;
    sun->shadows = engine::LightShadows::Hard;
    // Down at 45 degrees, toward -x and a little +z: the box's front face gets some light and
    // its shadow falls to its left, in the camera's sight.
    sun->transform()->set_rotation(engine::Quaternion::Euler(45, -60, 0));

    auto* camGo = GameObject::Create("Main Camera");
    camGo->set_tag("MainCamera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 0, 0.5f, 1);
    camGo->transform()->set_position({0, 4, -6});
    camGo->transform()->LookAt({0, 0.5f, 0});

    // Looking straight down on the box: red in the middle, green around it.
    auto* topGo = GameObject::Create("Top Camera");
    auto* top = topGo->AddComponent<engine::Camera>();
    top->orthographic = true;
    top->orthographicSize = 2;
    top->clearFlags = engine::CameraClearFlags::SolidColor;
    top->backgroundColor = Color::green();
    top->cullingMask = ~(1 << 4);
    top->targetTexture = std::make_shared<engine::RenderTexture>(64, 64);
    topGo->transform()->set_position({0, 5, 0});
    topGo->transform()->set_rotation(engine::Quaternion::Euler(90, 0, 0));
    for (auto* r : engine::Renderer::All())
        if (r->sharedMaterial()->color() == Color::white() &&
            !r->GetComponent<engine::MeshFilter>()->sharedMesh->isPlaceholder())
            r->gameObject()->set_layer(4);  // the plane stays out of the top view

    auto file =
        std::filesystem::temp_directory_path() / ("render-test-" + std::to_string(::getpid()) + ".png");
    engine::ScreenCapture::CaptureScreenshot(file.string());
    engine::PlayerLoop::Step(1);
    ASSERT_TRUE(engine::ScreenCapture::lastResult());
    EXPECT_GT(engine::RenderSystem::lastFrame().drawCalls, 3);

    // Read the PNG back as any viewer would.
    auto shot = std::make_shared<engine::Texture2D>(1, 1);
    {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        ASSERT_TRUE(shot->LoadImage(bytes));
    }
    std::filesystem::remove(file);
    ASSERT_EQ(shot->width(), 320);
    auto at = [&](Vector3 world) {
        Vector3 s = cam->WorldToScreenPoint(world);
        return shot->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    Color box = at({0, 0.5f, -0.5f});        // the box's face toward the camera
    Color sky = shot->GetPixel(5, 235);      // top-left: clear colour
    Color litPlane = at({-2.5f, 0, -2.0f});  // plane in the open
    Color shadow = at({-1.0f, 0, 0.4f});     // plane in the box's shadow
    Color placeholder = at({2.2f, 0.5f, -0.5f});
    SCOPED_TRACE(testing::Message() << "box " << box.r << "," << box.g << "," << box.b << " sky " << sky.b
                                    << " lit " << litPlane.r << " shadow " << shadow.r << " placeholder "
                                    << placeholder.r << "," << placeholder.g << "," << placeholder.b);
    EXPECT_TRUE(Reddish(box));
    EXPECT_NEAR(sky.b, 0.5f, 0.02f);
    EXPECT_LT(sky.r, 0.02f);
    EXPECT_GT(litPlane.r, 0.6f);
    EXPECT_NEAR(litPlane.r, litPlane.b, 0.05f);  // white plane, white light
    EXPECT_LT(shadow.r, litPlane.r * 0.6f);
    EXPECT_GT(placeholder.r, 0.9f);
    EXPECT_GT(placeholder.b, 0.9f);
    EXPECT_LT(placeholder.g, 0.1f);

    auto view = top->targetTexture->ReadPixels();
    ASSERT_EQ(view->width(), 64);
    EXPECT_TRUE(Reddish(view->GetPixel(32, 32)));
    Color corner = view->GetPixel(2, 2);
    EXPECT_GT(corner.g, 0.9f);
    EXPECT_LT(corner.r, 0.1f);
    // The box is 1 wide in a 4-wide view of 64 px: its edges lie 8 px either side of the middle.
    EXPECT_TRUE(Reddish(view->GetPixel(32 + 6, 32)));
    EXPECT_TRUE(Reddish(view->GetPixel(32 - 6, 32)));
    EXPECT_FALSE(Reddish(view->GetPixel(32 + 10, 32)));
}

TEST_F(RenderedTest, UiBatchDrawsOverTheCamerasWithClipping) {
    auto* cam = GameObject::Create("Cam")->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    engine::Rect clip(0, 0, 160, 240);  // left half only
    engine::UiBatch::DrawQuad(engine::Rect(100, 100, 120, 40), Color::yellow(), nullptr,
                              engine::Rect(0, 0, 1, 1), &clip);
    engine::UiBatch::DrawQuad(engine::Rect(0, 0, 20, 20), Color(1, 1, 1, 0.5f));
    std::shared_ptr<engine::Texture2D> shot;
    int grab = engine::PlayerLoop::AddSystem(
        engine::LoopPhase::EndOfFrame, "grab",
        [&] { shot = engine::ScreenCapture::CaptureScreenshotAsTexture(); }, -1);
    engine::PlayerLoop::Step(1);
    engine::PlayerLoop::RemoveSystem(grab);
    ASSERT_NE(shot, nullptr);
    Color inside = shot->GetPixel(120, 120), clipped = shot->GetPixel(200, 120),
          half = shot->GetPixel(10, 10);
    EXPECT_GT(inside.r, 0.95f);
    EXPECT_GT(inside.g, 0.95f);
    EXPECT_LT(clipped.r, 0.05f);
    EXPECT_NEAR(half.r, 0.5f, 0.03f);
}

}  // namespace

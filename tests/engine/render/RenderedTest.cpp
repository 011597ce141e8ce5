// Draws with a real (software) OpenGL context in an invisible window. CI runs it under a
// virtual display; only a machine with no display at all skips it.
#include <cmath>
#include <filesystem>

#include "FrameGrab.h"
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
    auto shot = RenderFrame();
    ASSERT_NE(shot, nullptr);
    Color inside = shot->GetPixel(120, 120), clipped = shot->GetPixel(200, 120),
          half = shot->GetPixel(10, 10);
    EXPECT_GT(inside.r, 0.95f);
    EXPECT_GT(inside.g, 0.95f);
    EXPECT_LT(clipped.r, 0.05f);
    EXPECT_NEAR(half.r, 0.5f, 0.03f);
}

engine::Camera* MakeCamera(Vector3 pos, Vector3 lookAt, Color background = Color(0, 0, 0.5f, 1)) {
    auto* go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    auto* cam = go->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
    go->transform()->set_position(pos);
    go->transform()->LookAt(lookAt);
    return cam;
}

std::shared_ptr<engine::Material> Unlit(Color c) {
    auto m = std::make_shared<engine::Material>(engine::Shader::Find("Unlit"));
    m->set_color(c);
    return m;
}

}  // namespace

TEST_F(RenderedTest, AMirroredCameraStillShowsTheCubesOuterFaces) {
    // Each face of the cube its own colour: the one toward the camera (-z) red, the far one
    // (+z) blue. Culling the wrong side would show the far face's inside: blue.
    auto cube = engine::Primitives::Get(engine::PrimitiveType::Cube);
    auto faces = std::make_shared<engine::Mesh>(*cube);
    const auto tris = cube->triangles();
    faces->set_subMeshCount(6);
    for (int f = 0; f < 6; ++f) faces->SetTriangles({tris.begin() + f * 6, tris.begin() + f * 6 + 6}, f);
    GameObject* go = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    go->GetComponent<engine::MeshFilter>()->sharedMesh = faces;
    auto* r = go->GetComponent<engine::MeshRenderer>();
    const Color colours[6] = {Color::green(), Color::green(), Color::green(),
                              Color::green(), Color::blue(),  Color::red()};  // +x -x +y -y +z -z
    r->sharedMaterials.clear();
    for (Color c : colours) r->sharedMaterials.push_back(Unlit(c));
    engine::Camera* cam = MakeCamera({0, 0, -4}, {0, 0, 0}, Color::black());

    struct Case {
        const char* what;
        bool mirrored, invertCulling;
        bool red;
    } cases[] = {
        {"plain camera", false, false, true},
        {"mirrored projection", true, false, true},
        {"mirrored projection, culling inverted back by hand", true, true, false},
    };
    for (const Case& c : cases) {
        cam->ResetProjectionMatrix();
        if (c.mirrored)
            cam->set_projectionMatrix(cam->projectionMatrix() * engine::Matrix4x4::Scale({-1, 1, 1}));
        cam->invertCulling = c.invertCulling;
        EXPECT_EQ(cam->invertsWinding(), c.mirrored != c.invertCulling) << c.what;
        auto shot = RenderFrame();
        ASSERT_NE(shot, nullptr);
        Color centre = shot->GetPixel(160, 120);
        SCOPED_TRACE(testing::Message() << c.what << ": " << centre.r << "," << centre.g << "," << centre.b);
        if (c.red) {
            EXPECT_GT(centre.r, 0.9f);
            EXPECT_LT(centre.b, 0.1f);
        } else {
            EXPECT_GT(centre.b, 0.9f);
        }
    }
}

TEST_F(RenderedTest, AMetallicAndAMatteCarSideBySideOnlyOneShinesInTheSun) {
    engine::RenderSettings::ambientLight = Color(0.25f, 0.25f, 0.28f);
    auto* sun = GameObject::Create("Sun")->AddComponent<engine::Light>();
    sun->type = engine::LightType::Directional;
    // Low behind the cars, toward the camera: their tops mirror it back at the camera.
    sun->transform()->set_rotation(engine::Quaternion::Euler(20, 180, 0));
    engine::MeshRenderer* cars[2];
    for (int i = 0; i < 2; ++i) {
        // A rounded body: a stretched sphere, so some of it always mirrors the sun.
        cars[i] = Solid(engine::PrimitiveType::Sphere, Color(0.7f, 0.08f, 0.06f), {i ? 1.3f : -1.3f, 0, 0},
                        {1.1f, 0.7f, 2.2f});
        auto m = cars[i]->sharedMaterial();
        m->SetFloat("_Metallic", i ? 0.0f : 1.0f);
        m->SetFloat("_Glossiness", i ? 0.0f : 0.8f);
    }
    engine::Camera* cam = MakeCamera({0, 2.2f, -4.2f}, {0, 0, 0});
    auto shot = RenderFrame();
    ASSERT_NE(shot, nullptr);
    // Highlight pixels: brighter than diffuse red can be (green and blue lifted by specular).
    int highlight[2] = {0, 0}, body[2] = {0, 0};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            Color c = shot->GetPixel(x, y);
            const int side = x < 160 ? 0 : 1;
            if (c.r > 0.08f || std::fabs(c.b - 0.5f) > 0.06f) ++body[side];  // not the background
            if (c.r > 0.9f && c.g > 0.45f) ++highlight[side];
        }
    SCOPED_TRACE(testing::Message() << "metallic " << highlight[0] << "/" << body[0] << ", matte "
                                    << highlight[1] << "/" << body[1]);
    (void)cam;
    EXPECT_GT(body[0], 2000);
    EXPECT_GT(body[1], 2000);
    EXPECT_GT(highlight[0], 15);
    EXPECT_EQ(highlight[1], 0);
}

TEST_F(RenderedTest, ARenderTextureShowsWhatItsCameraSees) {
    // The preview camera sees a yellow ball on layer 3 against green; a quad in the main view
    // shows its texture.
    GameObject* ball = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Sphere);
    ball->set_layer(3);
    ball->transform()->set_position({0, 50, 0});
    ball->GetComponent<engine::MeshRenderer>()->set_sharedMaterial(Unlit(Color(1, 1, 0, 1)));
    auto* previewGo = GameObject::Create("Preview Camera");
    auto* preview = previewGo->AddComponent<engine::Camera>();
    preview->cullingMask = 1 << 3;
    preview->clearFlags = engine::CameraClearFlags::SolidColor;
    preview->backgroundColor = Color::green();
    preview->depth = -1;
    preview->targetTexture = std::make_shared<engine::RenderTexture>(64, 64);
    previewGo->transform()->set_position({0, 50, -2});

    GameObject* screen = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Quad);
    auto shown = Unlit(Color::white());
    shown->set_mainTexture(preview->targetTexture);
    screen->GetComponent<engine::MeshRenderer>()->set_sharedMaterial(shown);
    screen->transform()->set_localScale({2, 2, 1});
    engine::Camera* cam = MakeCamera({0, 0, -2}, {0, 0, 0});
    cam->cullingMask = ~(1 << 3);
    auto shot = RenderFrame();
    ASSERT_NE(shot, nullptr);
    Color centre = shot->GetPixel(160, 120);
    Vector3 edge = cam->WorldToScreenPoint({0.9f, 0.9f, 0});
    Color corner = shot->GetPixel(static_cast<int>(edge.x), static_cast<int>(edge.y));
    Color outside = shot->GetPixel(2, 2);
    SCOPED_TRACE(testing::Message() << "centre " << centre.r << "," << centre.g << "," << centre.b
                                    << " corner " << corner.r << "," << corner.g << " outside " << outside.b);
    EXPECT_GT(centre.r, 0.9f);  // the ball, yellow
    EXPECT_GT(centre.g, 0.9f);
    EXPECT_LT(corner.r, 0.1f);  // the preview's green background
    EXPECT_GT(corner.g, 0.9f);
    EXPECT_GT(outside.b, 0.4f);  // the main view's own background around the quad
}

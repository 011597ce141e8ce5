// Canvases in the world: quads placed in the scene (labels, number plates), the point a
// screen canvas follows, the gradient effect; and, in a window, what the depth test hides.
#include <cmath>

#include "UiTestUtil.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DecalRoot.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/UiBatch.h"
#include "engine/render/Window.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalGradient.h"

using namespace engine;

namespace {

// Builds small scenes and checks where their canvas quads end up. The helpers here place a tagged
// main camera, a world canvas sized in metres and an image that fills it. The first tests read the
// results as data: world quads from UiBatch, projected points from the camera and canvas, and
// corner colours from the UiSystem draw list, each after a frame has built them. The rendered
// tests draw the scene in a small window, read the picture back and judge it by pixel colour at
// places found by projecting world points through the same camera.
Camera* MainCamera(Vector3 pos, Vector3 lookAt) {
    auto* go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    auto* cam = go->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 0, 0.4f, 1);
    go->transform()->set_position(pos);
    go->transform()->LookAt(lookAt);
    return cam;
}

// A world-space canvas `metres` wide and high (100 canvas units across), centred at `pos`.
Canvas* WorldCanvas(Vector3 pos, Vector2 metres) {
    auto* go = GameObject::Create("World Canvas");
    auto* rt = go->AddComponent<RectTransform>();
    auto* c = go->AddComponent<Canvas>();
    c->renderMode = RenderMode::WorldSpace;
    // The width is fixed at 100 units and the height follows the aspect, so one scale serves both
    // axes. For 2 x 1 m the rect is 100 x 50 units and the scale 0.02, which gives 2 m by 1 m
    // again.
    rt->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100 * metres.y / metres.x}, {0.5f, 0.5f});
    // Set also takes a position, zero here, so the world position is given after it.
    rt->set_position(pos);
    rt->set_localScale(Vector3(metres.x / 100.0f, metres.x / 100.0f, 1));
    return c;
}

// Anchors at 0 and 1 with zero offsets stretch the image over the whole canvas, so its quad has
// the canvas's own corners. Called as UiTest::MakeRect because this helper stands outside the
// fixture.
Image* Fill(Canvas* c, Color colour) {
    RectTransform* r = UiTest::MakeRect("Fill", c->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* img = r->gameObject()->AddComponent<Image>();
    img->color = colour;
    return img;
}

using WorldCanvasTest = UiTest;

TEST_F(WorldCanvasTest, WorldQuadsGoToTheSceneAndScreenQuadsToTheScreen) {
    MainCamera({0, 0, -5}, {0, 0, 0});
    Canvas* world = WorldCanvas({0, 1, 0}, {2, 1});
    Fill(world, Color::white());
    Canvas* screen = MakeCanvas();
    Fill(screen, Color::red());
    PlayerLoop::Step(1);
    // Stops the test here if the count is wrong, since the next line takes element 0.
    ASSERT_EQ(UiBatch::worldQuads().size(), 1u);
    const UiWorldQuad& q = UiBatch::worldQuads()[0];
    EXPECT_NEAR(q.corners[0].x, -1.0f, 1e-4f);  // bottom-left, in metres
    EXPECT_NEAR(q.corners[0].y, 0.5f, 1e-4f);
    // Corner 2 is the top-right one, diagonal to corner 0. A canvas 2 x 1 m centred at (0, 1, 0)
    // runs from -1 to 1 in x and from 0.5 to 1.5 in y.
    EXPECT_NEAR(q.corners[2].x, 1.0f, 1e-4f);
    EXPECT_NEAR(q.corners[2].y, 1.5f, 1e-4f);
    EXPECT_EQ(UiBatch::lastFrameCommandCount(), 1);  // only the screen canvas's quad
}

TEST_F(WorldCanvasTest, WorldToScreenFollowsTheCanvasCamera) {
    Camera* cam = MainCamera({0, 0, -10}, {0, 0, 0});
    // The world canvas has no camera assigned here, so its answers are compared with those of the
    // tagged main camera.
    Canvas* world = WorldCanvas({0, 0, 0}, {2, 2});
    Canvas* overlay = MakeCanvas();
    struct Case {
        Vector3 point;
        // The third point, at z = -20, lies behind the camera at z = -10. The second is off centre
        // and deeper, so it tests the perspective as well as the middle of the picture.
        bool visible;
    } cases[] = {{{0, 0, 0}, true}, {{2, 1, 3}, true}, {{0, 0, -20}, false}};
    for (const Case& c : cases) {
        Vector3 s = cam->WorldToScreenPoint(c.point);
        Vector2 w = world->WorldToScreen(c.point);
        if (c.visible) {
            EXPECT_NEAR(w.x, s.x, 1e-3f);
            EXPECT_NEAR(w.y, s.y, 1e-3f);
        }
        Vector2 local;
        // The return value says whether the point can be followed. For the one behind the camera
        // it must be false, and `local` is then not looked at.
        ASSERT_EQ(overlay->WorldPointToCanvas(c.point, local), c.visible);
        if (c.visible) {
            EXPECT_NEAR(local.x, s.x - 400.0f, 1e-3f);  // from the 800 x 600 canvas's centre
            EXPECT_NEAR(local.y, s.y - 300.0f, 1e-3f);
        }
    }
    // It moves with the camera.
    Vector2 before = world->WorldToScreen({1, 0, 0});
    // The camera moves sideways and keeps its rotation, so (1, 0, 0) is now straight ahead. The
    // expected value below reduces to 400, the middle of an 800 px wide screen, whatever `before`
    // was.
    cam->transform()->set_position({1, 0, -10});
    EXPECT_NEAR(world->WorldToScreen({1, 0, 0}).x, before.x - (before.x - 400.0f), 1.0f);
}

TEST_F(WorldCanvasTest, VerticalGradientShadesFromBottomToTop) {
    Canvas* c = MakeCanvas();
    // Half transparent on purpose: the corner colours expected below are fully opaque, so the
    // image's own alpha must not be mixed into them.
    Image* img = Fill(c, Color(1, 1, 1, 0.5f));
    auto* g = img->gameObject()->AddComponent<VerticalGradient>();
    g->topColor = Color(1, 0, 0, 1);
    g->bottomColor = Color(0, 0, 1, 1);
    UiSystem::Frame();
    const auto& quads = UiSystem::drawList().quads;
    ASSERT_EQ(quads.size(), 1u);
    const UiQuad& q = quads[0];
    // Corners: bottom-left, top-left, top-right, bottom-right.
    EXPECT_EQ(q.cornerColors[0], Color(0, 0, 1, 1));
    // Both top corners take topColor and both bottom ones bottomColor, so there is no change from
    // left to right.
    EXPECT_EQ(q.cornerColors[1], Color(1, 0, 0, 1));
    EXPECT_EQ(q.cornerColors[2], Color(1, 0, 0, 1));
    EXPECT_EQ(q.cornerColors[3], Color(0, 0, 1, 1));
    g->set_enabled(false);
    UiSystem::Frame();
    // Without the effect the corners are plain white, not the image's half-transparent colour,
    // which shows that the image colour is kept apart from them. The list is fetched again because
    // Frame has built a new one.
    EXPECT_EQ(UiSystem::drawList().quads[0].cornerColors[1], Color::white());
}

class WorldCanvasRenderedTest : public UiWindowTest<320, 240> {
protected:
    // The cube is 1 m wide before scaling, so `scale` is its size in metres. The unlit shader lets
    // a pixel be compared directly with the colour given, without any light in the scene.
    static MeshRenderer* Box(Vector3 pos, Vector3 scale, Color c) {
        GameObject* go = Primitives::CreatePrimitive(PrimitiveType::Cube);
        go->transform()->set_position(pos);
        go->transform()->set_localScale(scale);
        // Each box gets a material of its own, so colouring one leaves the others as they were.
        auto m = std::make_shared<Material>(Shader::Find("Unlit"));
        m->set_color(c);
        auto* r = go->GetComponent<MeshRenderer>();
        r->set_sharedMaterial(m);
        return r;
    }
};

TEST_F(WorldCanvasRenderedTest, AWorldLabelIsHiddenByAWallInFrontOfIt) {
    Camera* cam = MainCamera({0, 0, -6}, {0, 0, 0});
    Canvas* label = WorldCanvas({0, 0, 0}, {2, 1});
    Fill(label, Color(1, 1, 0, 1));
    // Stands between the camera at z = -6 and the label at z = 0, and at 3 x 3 m covers the 2 x 1
    // m label.
    MeshRenderer* wall = Box({0, 0, -2}, {3, 3, 0.2f}, Color(0.5f, 0.5f, 0.5f, 1));
    // Behind the label, a wall changes nothing.
    MeshRenderer* back = Box({0, 0, 2}, {3, 3, 0.2f}, Color(0, 1, 0, 1));
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
    // The same scene is drawn twice with the wall as the one difference, so a missing label in the
    // first picture can't be blamed on its setup.
    for (bool wallUp : {true, false}) {
        wall->gameObject()->SetActive(wallUp);
        auto shot = Frame();
        ASSERT_NE(shot, nullptr);
        Color c = shot->GetPixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
        SCOPED_TRACE(testing::Message() << "wall " << wallUp << ": " << c.r << "," << c.g << "," << c.b);
        if (wallUp) {
            // Red and blue tell the grey wall from the yellow label, whose blue is 0, and from the
            // green wall, which has neither.
            EXPECT_NEAR(c.r, 0.5f, 0.05f);
            EXPECT_NEAR(c.b, 0.5f, 0.05f);
        } else {
            // Red this high rules out the green wall behind, so the label was drawn over it.
            EXPECT_GT(c.r, 0.9f);
            EXPECT_GT(c.g, 0.9f);
            EXPECT_LT(c.b, 0.1f);
        }
    }
    (void)back;
}

TEST_F(WorldCanvasRenderedTest, ADecalAndANumberPlateOnTheBackOfACar) {
    // A red body seen from behind, a green decal on its back and a white plate with text.
    Camera* cam = MainCamera({0, 0.75f, -4.4f}, {0, 0.6f, 0});
    GameObject* car = GameObject::Create("Car");
    // Half of the 4.2 m length puts the back face at z = -2.1. In height it runs from 0.25 to 0.95
    // m.
    MeshRenderer* body = Box({0, 0.6f, 0}, {1.8f, 0.7f, 4.2f}, Color(0.8f, 0.1f, 0.1f, 1));
    // `true` keeps the world pose when the parent is set; the empty objects below use `false` and
    // simply sit at the parent's origin.
    body->transform()->SetParent(car->transform(), true);
    GameObject* decals = GameObject::Create("Decals");
    decals->transform()->SetParent(car->transform(), false);
    auto* root = decals->AddComponent<DecalRoot>();
    // The body has to be listed as a target before the projector is updated, since its mesh is
    // what the decal is cut from.
    root->targets.push_back(body->gameObject());
    GameObject* slot = GameObject::Create("Stripe");
    slot->transform()->SetParent(decals->transform(), false);
    auto* p = slot->AddComponent<DecalProjector>();
    p->vertexColor = Color(0.1f, 0.9f, 0.2f, 1);
    // From 1 m behind the car toward its back, 1.2 m wide and 0.25 m high, on the upper half.
    slot->transform()->set_rotation(DecalProjector::RotationFrom(Vector3::forward(), Vector3::up()));
    slot->transform()->set_position({0, 0.8f, -3.1f});
    // The scale is in the projector's own axes: width, depth along the projection, then height.
    // That is why 2.0 stands in the middle.
    slot->transform()->set_localScale({1.2f, 2.0f, 0.25f});
    ASSERT_TRUE(root->UpdateProjector(p));
    // An empty mesh would make the pixel counts below fail without saying why, so the geometry is
    // checked first.
    ASSERT_GT(root->decalMesh().TriangleCount(), 0);

    // 5 mm behind the back face at z = -2.1, so the depth test doesn't let the body hide the
    // plate.
    Canvas* plate = WorldCanvas({0, 0.45f, -2.105f}, {0.52f, 0.12f});
    Fill(plate, Color::white());
    RectTransform* t = MakeRect("Number", plate->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* text = t->gameObject()->AddComponent<Text>();
    text->text = "AB 1234";
    // In canvas units: the plate is 100 wide and about 23 high at a scale of 0.0052, so 18 units
    // are roughly 9 cm.
    text->fontSize = 18;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::black();

    auto shot = Frame();
    ASSERT_NE(shot, nullptr);
    // Counts the pixels that satisfy `pred` in the screen rectangle between two projected world
    // points. Taking min and max lets the corners come in either order, and both edges are
    // included.
    auto region = [&](Vector3 lo, Vector3 hi, auto&& pred) {
        Vector3 a = cam->WorldToScreenPoint(lo), b = cam->WorldToScreenPoint(hi);
        int n = 0;
        for (int y = static_cast<int>(std::min(a.y, b.y)); y <= static_cast<int>(std::max(a.y, b.y)); ++y)
            for (int x = static_cast<int>(std::min(a.x, b.x)); x <= static_cast<int>(std::max(a.x, b.x)); ++x)
                if (pred(shot->GetPixel(x, y))) ++n;
        return n;
    };
    // The decal is lit (full detail) and the scene has only ambient light: a darker green.
    auto green = [](Color c) { return c.g > 0.12f && c.g > c.r * 2.0f && c.g > c.b * 1.5f; };
    auto white = [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; };
    // The red body can't pass as ink, because all three channels must be dark and its red is 0.8.
    auto ink = [](Color c) { return c.r < 0.35f && c.g < 0.35f && c.b < 0.35f; };
    // The sample stays inside the decal, which reaches 0.6 m to each side, so its edges don't
    // count.
    const int decal = region({-0.55f, 0.7f, -2.1f}, {0.55f, 0.9f, -2.1f}, green);
    const int plateWhite = region({-0.25f, 0.4f, -2.1f}, {0.25f, 0.5f, -2.1f}, white);
    const int plateInk = region({-0.25f, 0.4f, -2.1f}, {0.25f, 0.5f, -2.1f}, ink);
    // This strip is on the body, whose side is at x = -0.85 to -0.65 within a half width of 0.9,
    // but beyond the decal's edge at -0.6.
    const int bodyGreen = region({-0.85f, 0.3f, -2.1f}, {-0.65f, 0.6f, -2.1f}, green);
    SCOPED_TRACE(testing::Message() << "decal " << decal << " plate " << plateWhite << "/" << plateInk
                                    << " body green " << bodyGreen);
    EXPECT_GT(decal, 300);
    EXPECT_GT(plateWhite, 100);
    EXPECT_GT(plateInk, 10);
    EXPECT_EQ(bodyGreen, 0);  // the decal stays in its box
}

}  // namespace

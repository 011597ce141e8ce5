/*
 * Checks the camera's mapping between world, viewport and screen points in both directions, its
 * rays, its matrix and aspect overrides, and which cameras and renderers count in a frame.
 * Expected values are worked out by hand from a 200x100 screen and a 90 degree field of view. The
 * projection tests read the camera directly after setting it, with no frame in between. Tests
 * about destruction, hooks and visibility step the player loop first, because those results come
 * out of a frame.
 */
#include "RenderTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"

using engine::Camera;
using engine::GameObject;
using engine::Vector3;

namespace {

class CameraTest : public RenderTest {
protected:
    Camera* MakeCamera(const char* name = "Cam") {
        GameObject* go = GameObject::Create(name);
        auto* c = go->AddComponent<Camera>();
        // The tangent of half this angle is 1, so half the view's height equals the depth and the
        // expected pixels come out as round numbers.
        c->fieldOfView = 90.0f;
        return c;
    }
};

// Screen 200x100 (aspect 2), camera at the origin looking down +z with a 90 degree vertical
// field: at depth d the view spans y in [-d, d] and x in [-2d, 2d].
TEST_F(CameraTest, PerspectiveWorldToScreenByHand) {
    Camera* c = MakeCamera();
    EXPECT_FLOAT_EQ(c->aspect(), 2.0f);
    struct Case {
        Vector3 world, screen;
    } cases[] = {
        {{0, 0, 10}, {100, 50, 10}},
        {{10, 0, 10}, {150, 50, 10}},  // x = d: a quarter of the width right of centre
        {{0, 5, 10}, {100, 75, 10}},   // y = d/2: a quarter of the height up
        {{-20, -10, 10}, {0, 0, 10}},  // the bottom-left corner
        {{4, 2, 2}, {200, 100, 2}},    // the top-right corner nearer in
    };
    // Each row is checked both ways. The z of a screen point is the distance in front of the
    // camera in world units, not a 0 to 1 depth value, which is what makes the way back possible.
    for (const auto& k : cases) {
        EXPECT_VEC3_NEAR(c->WorldToScreenPoint(k.world), k.screen, 1e-3f);
        EXPECT_VEC3_NEAR(c->ScreenToWorldPoint(k.screen), k.world, 1e-3f);
    }
    // At depth 10 the half width is 20 and the half height 10, so x = 10 and y = 5 both lie
    // halfway from the centre to the edge: 0.5 + 0.5 / 2 = 0.75.
    EXPECT_VEC3_NEAR(c->WorldToViewportPoint({10, 5, 10}), Vector3(0.75f, 0.75f, 10), 1e-4f);
    EXPECT_VEC3_NEAR(c->ViewportToWorldPoint({0.5f, 0.5f, 3}), Vector3(0, 0, 3), 1e-4f);
    // A point behind the camera reads a negative depth.
    EXPECT_LT(c->WorldToScreenPoint({0, 0, -5}).z, 0.0f);
}

TEST_F(CameraTest, MovedRotatedAndViewportRect) {
    Camera* c = MakeCamera();
    c->transform()->set_position({0, 0, -10});
    c->transform()->set_rotation(engine::Quaternion::Euler(0, 90, 0));  // looks down +x
    // The point is 10 units along +x from the camera, straight ahead after the turn, so it lands
    // mid-screen at depth 10.
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({10, 0, -10}), Vector3(100, 50, 10), 1e-3f);
    // +z lies on the camera's left now.
    EXPECT_LT(c->WorldToScreenPoint({10, 0, -5}).x, 100.0f);

    // The aspect follows the rect unless overridden. Screen points still count from the corner of
    // the full screen, so the centre of this half is x = 150, not 50.
    c->rect = engine::Rect(0.5f, 0.0f, 0.5f, 1.0f);  // right half: 100x100, aspect 1
    EXPECT_FLOAT_EQ(c->aspect(), 1.0f);
    EXPECT_EQ(c->pixelRect(), engine::Rect(100, 0, 100, 100));
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({10, 0, -10}), Vector3(150, 50, 10), 1e-3f);
    // y equals the depth of 10, which is the top edge of the view, hence 100.
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({10, 10, -10}), Vector3(150, 100, 10), 1e-3f);
}

TEST_F(CameraTest, OrthographicByHandAndRays) {
    Camera* c = MakeCamera();
    c->orthographic = true;
    c->orthographicSize = 5;  // y in [-5, 5], x in [-10, 10]
    // x = 4 of a half width of 10 gives 100 + 0.4 * 100 = 140, and y = -2.5 of 5 gives 50 - 0.5 *
    // 50 = 25. Depth does not enter into it, so the next line gets the same x and y back at depth
    // 7.
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({4, -2.5f, 3}), Vector3(140, 25, 3), 1e-3f);
    EXPECT_VEC3_NEAR(c->ScreenToWorldPoint({140, 25, 7}), Vector3(4, -2.5f, 7), 1e-3f);
    engine::Ray r = c->ScreenPointToRay({140, 25, 0});
    // A ray starts on the near plane. Without perspective its origin moves with the pixel and its
    // direction stays the camera's forward.
    EXPECT_VEC3_NEAR(r.origin(), Vector3(4, -2.5f, c->nearClipPlane), 1e-3f);
    EXPECT_VEC3_NEAR(r.direction(), Vector3(0, 0, 1), 1e-5f);

    c->orthographic = false;
    engine::Ray center = c->ScreenPointToRay({100, 50, 0});
    EXPECT_VEC3_NEAR(center.origin(), Vector3(0, 0, 0.3f), 1e-4f);
    EXPECT_VEC3_NEAR(center.direction(), Vector3(0, 0, 1), 1e-5f);
    // The top-right corner: at depth 1 the view reaches 2 to the side and 1 up, so the ray runs
    // along (2, 1, 1).
    engine::Ray corner = c->ViewportPointToRay({1, 1, 0});
    EXPECT_VEC3_NEAR(corner.direction(), Vector3(2, 1, 1).normalized(), 1e-4f);
}

TEST_F(CameraTest, MatrixOverridesAndResets) {
    Camera* c = MakeCamera();
    Vector3 before = c->WorldToScreenPoint({10, 0, 10});
    // At depth 10 this box gives the same 150 as the perspective view did, so the check at depth
    // 50 is the telling one: perspective would put that point at 110.
    c->set_projectionMatrix(engine::Matrix4x4::Ortho(-20, 20, -10, 10, 0.1f, 100));
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({10, 0, 10}), Vector3(150, 50, 10), 1e-3f);
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({10, 0, 50}), Vector3(150, 50, 50), 1e-3f);  // no perspective
    c->ResetProjectionMatrix();
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({10, 0, 10}), before, 1e-4f);

    // A view shifted 10 to the left: the point seems 10 further right.
    c->set_worldToCameraMatrix(engine::Matrix4x4::Scale({1, 1, -1}) *
                               engine::Matrix4x4::Translate({10, 0, 0}));
    // View space looks down -z, so the scale flips z after the translation; without the flip this
    // point would count as behind the camera. Shifted to x = 10 at depth 10, it lands on 150.
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({0, 0, 10}), Vector3(150, 50, 10), 1e-3f);
    EXPECT_VEC3_NEAR(c->ScreenToWorldPoint({150, 50, 10}), Vector3(0, 0, 10), 1e-3f);
    c->ResetWorldToCameraMatrix();
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({0, 0, 10}), Vector3(100, 50, 10), 1e-3f);

    // A set aspect wins over the screen's own 2:1 until it is reset. The half width at depth 10
    // shrinks to 10, which puts x = 10 on the right edge.
    c->set_aspect(1.0f);
    EXPECT_VEC3_NEAR(c->WorldToScreenPoint({10, 0, 10}), Vector3(200, 50, 10), 1e-3f);
    c->ResetAspect();
    EXPECT_FLOAT_EQ(c->aspect(), 2.0f);
}

TEST_F(CameraTest, MainCameraByTagAndRenderTextureSize) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* other = MakeCamera("Other");
    Camera* c = MakeCamera("Main");
    // Two enabled cameras exist, but neither is tagged; main() does not fall back to just any
    // camera.
    EXPECT_EQ(Camera::main(), nullptr);
    c->gameObject()->set_tag("MainCamera");
    EXPECT_EQ(Camera::main(), c);
    EXPECT_EQ(Camera::allCamerasCount(), 2);
    c->set_enabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    c->set_enabled(true);
    engine::Object::Destroy(c->gameObject());
    // The step lets the requested destruction happen before main() and the count are read.
    engine::PlayerLoop::Step(1);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCamerasCount(), 1);

    // A target texture replaces the screen as the source of the size. 64x32 has the same aspect as
    // the screen, so the width is the check that tells them apart.
    other->targetTexture = std::make_shared<engine::RenderTexture>(64, 32);
    EXPECT_EQ(other->pixelWidth(), 64);
    EXPECT_FLOAT_EQ(other->aspect(), 2.0f);
    EXPECT_EQ(other->targetTexture->ReadPixels()->width(), 64);  // blank headless
}

TEST_F(CameraTest, HooksRunByDepthAndVisibilityIsWorkedOutHeadless) {
    Camera* back = MakeCamera("Back");
    Camera* front = MakeCamera("Front");
    // Cameras render in ascending depth, and each finishes its post hook before the next one
    // starts.
    front->depth = 1;
    back->depth = -1;
    std::vector<std::string> order;
    Camera::onPreRender().Add([&](Camera* c) { order.push_back("pre " + c->name()); });
    Camera::onPostRender().Add([&](Camera* c) { order.push_back("post " + c->name()); });
    // current() is set just while a camera renders, so it has to be checked inside a hook; after
    // the frame it is null again.
    front->preRender.Add([&] { EXPECT_EQ(Camera::current(), front); });

    GameObject* seen = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    seen->transform()->set_position({0, 0, 10});
    GameObject* behind = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    behind->transform()->set_position({0, 0, -10});
    GameObject* masked = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    // Placed well inside the view, so the layer is the one thing that can hide it.
    masked->transform()->set_position({1, 0, 10});
    masked->set_layer(5);
    // Every bit but that of layer 5. Both cameras need the mask, since being seen by one of them
    // would be enough to make the cube visible.
    back->cullingMask = front->cullingMask = ~(1 << 5);

    engine::PlayerLoop::Step(1);
    EXPECT_EQ(order, (std::vector<std::string>{"pre Back", "post Back", "pre Front", "post Front"}));
    EXPECT_TRUE(seen->GetComponent<engine::MeshRenderer>()->isVisible());
    EXPECT_FALSE(behind->GetComponent<engine::MeshRenderer>()->isVisible());
    EXPECT_FALSE(masked->GetComponent<engine::MeshRenderer>()->isVisible());
    // Both cameras go through culling and their hooks although nothing is drawn, so visibility can
    // be relied on headless.
    EXPECT_EQ(engine::RenderSystem::lastFrame().camerasRendered, 2);
    EXPECT_EQ(engine::RenderSystem::lastFrame().drawCalls, 0);
    EXPECT_EQ(Camera::current(), nullptr);

    seen->GetComponent<engine::MeshRenderer>()->set_enabled(false);
    // Visibility is worked out per frame, so the disabled renderer is read after another step.
    engine::PlayerLoop::Step(1);
    EXPECT_FALSE(seen->GetComponent<engine::MeshRenderer>()->isVisible());
}

}  // namespace

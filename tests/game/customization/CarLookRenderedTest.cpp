// One car in a full look, rendered: red paint, built wheels, two decals on its back, writing on
// its rear window and an Egyptian plate. The frame is kept as car-look.png beside the test.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../engine/render/FrameGrab.h"
#include "CustomizableCar.h"
#include "VehicleTestWorld.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/Light.h"
#include "engine/render/Screen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Window.h"
#include "game/VehicleController/Customization/CarCustomization.h"

using namespace XQ::CarCustomization;
using engine::Color;
using engine::Vector3;

namespace {

// The pixel counts expected at the end belong to a frame of this size: at half the width and
// height, each region would hold about a quarter of the pixels.
constexpr int kWidth = 320, kHeight = 240;

class CarLookRendered : public ::testing::Test {
protected:
    // Only a machine without a display skips the test; a display without a context is a failure,
    // so a broken renderer can't pass as a skip. Both macros return from here and the test body
    // doesn't run, but gtest still calls TearDown, so Close also runs when Open failed.
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        engine::WindowOptions o;
        o.hidden = true;
        o.width = kWidth;
        o.height = kHeight;
        o.vsync = false;
        if (!engine::Window::Open(o)) {
            if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display to render on";
            FAIL() << "a display exists but no OpenGL context could be made";
        }
        engine::Screen::SetSize(kWidth, kHeight);
    }
    void TearDown() override {
        engine::Window::Close();
        engine::PlayerLoop::ResetAll();
    }
};

DecalInfo Stripe(float x, const char* hex) {
    DecalInfo d;
    d.Position = Vector3{x, 0.7f, -3.1f};
    d.Rotation = engine::DecalProjector::RotationFrom(Vector3::forward(), Vector3::up());
    d.Scale = Vector3{0.7f, 2.0f, 0.2f};
    d.HexColor = hex;
    return d;
}

}  // namespace

TEST_F(CarLookRendered, PaintWheelsDecalsGlassWritingAndAnEgyptianPlate) {
    TorvaCarControllerV* car =
        vehicle_test::SpawnCar(customization_test::MakeCustomizableCarTemplate(), Vector3{0, 0, 0});
    auto record = std::make_shared<CarCustomData>();
    record->BodyPaint[0].PaintColor = "CC1A1AFF";
    record->Decals.DecalsList = {Stripe(-0.45f, "19E633FF"), Stripe(0.45f, "1A33F2FF")};
    record->RearGlassWritingValue = "XQ";
    record->RearGlassWritingColor = "FFFF00FF";
    record->LicensePlateValue = "10_2024_ABC";
    ASSERT_TRUE(CarCustomization::Apply(car->gameObject(), record));

    // The camera stands behind the car and looks forward, since the decals, the plate and the rear
    // writing are all on that side. Its background would itself pass the blue test below, so the
    // region sampled for the blue decal must stay within the body's outline.
    engine::GameObject* camGo = engine::GameObject::Create("Main Camera");
    camGo->set_tag("MainCamera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 0, 0.4f, 1);
    camGo->transform()->set_position({0, 0.9f, -5.0f});
    camGo->transform()->LookAt(Vector3{0, 0.6f, 0});

    engine::GameObject* sun = engine::GameObject::Create("Sun");
    sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    sun->transform()->set_rotation(engine::Quaternion::Euler(30.0f, 20.0f, 0.0f));

    auto shot = RenderFrame();
    ASSERT_NE(shot, nullptr);
    // Saved before the counts are checked, so the picture is there to look at when an expectation
    // fails.
    engine::ScreenCapture::SavePng(*shot, "car-look.png");
    // Counts the pixels that pass pred in the screen rectangle between two projected corners, both
    // edges included. Min and max make the order of the corners irrelevant. The rectangle fits
    // only if both corners share one z, as in each call below, because perspective would shift
    // them apart otherwise.
    auto region = [&](Vector3 lo, Vector3 hi, auto&& pred) {
        Vector3 a = cam->WorldToScreenPoint(lo), b = cam->WorldToScreenPoint(hi);
        int n = 0;
        for (int y = static_cast<int>(std::min(a.y, b.y)); y <= static_cast<int>(std::max(a.y, b.y)); ++y)
            for (int x = static_cast<int>(std::min(a.x, b.x)); x <= static_cast<int>(std::max(a.x, b.x)); ++x)
                if (pred(shot->GetPixel(x, y))) ++n;
        return n;
    };
    // The paint and decal tests compare channels with each other, because lighting changes
    // brightness far more than hue. The green decal is about (0.10, 0.90, 0.20), and at a quarter
    // of that brightness g = 0.23 still passes. White and yellow ask for nearly full brightness
    // instead.
    auto red = [](Color c) { return c.r > 0.3f && c.r > c.g * 1.8f && c.r > c.b * 1.8f; };
    auto green = [](Color c) { return c.g > 0.1f && c.g > c.r * 2.0f && c.g > c.b * 1.5f; };
    auto blue = [](Color c) { return c.b > 0.1f && c.b > c.r * 2.0f && c.b > c.g * 1.5f; };
    auto white = [](Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; };
    auto yellow = [](Color c) { return c.r > 0.8f && c.g > 0.8f && c.b < 0.3f; };
    const int body = region({-0.85f, 0.3f, -2.1f}, {-0.6f, 0.55f, -2.1f}, red);
    const int left = region({-0.7f, 0.65f, -2.1f}, {-0.2f, 0.75f, -2.1f}, green);
    const int right = region({0.2f, 0.65f, -2.1f}, {0.7f, 0.75f, -2.1f}, blue);
    const int plate = region({-0.25f, 0.35f, -2.13f}, {0.25f, 0.45f, -2.13f}, white);
    // This matches the rear window canvas, 1.2 m wide and centred at y = 1.0. Two thin letters
    // fill little of it, hence the low count asked for below.
    const int writing = region({-0.6f, 0.88f, -0.81f}, {0.6f, 1.12f, -0.81f}, yellow);
    SCOPED_TRACE(testing::Message() << "body " << body << " decals " << left << "/" << right << " plate " << plate
                                    << " writing " << writing);
    EXPECT_GT(body, 50);
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
    EXPECT_GT(plate, 30);
    EXPECT_GT(writing, 5);
}

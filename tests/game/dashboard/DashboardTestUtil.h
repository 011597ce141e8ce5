/*
 * Gives dashboard tests one scene that works with or without a real window, by taking its base
 * class as a template parameter. MakeDashboard creates the canvas and stores it in canvas, where
 * the part helpers place what they build, so a canvas must exist before they are called without a
 * parent. MakeCar returns the wrapper to hand to the dashboard and stores in car the controller
 * whose values tests write.
 */
#pragma once
// A clean engine, in-memory storage, an 800x600 screen, and a dashboard wired to its gauges on
// an overlay canvas, with a parked car (its controller switched off, so only the test moves
// its values).
#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Common/PlayerSettings/GameSettings.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/VehicleController/CarController.h"
#include "game/VehicleController/CarDashboard.h"
#include "tests/engine/ui/UiTestUtil.h"

// Over UiTest, or over UiWindowTest for the rendered tests.
template <class Base>
class DashboardFixture : public Base {
protected:
    using Base::Box;
    using Base::MakeCanvas;
    using Base::MakeRect;

    void SetUp() override {
        Base::SetUp();
        // Storage is switched to memory before it is cleared, so DeleteAll does not touch settings
        // kept on disk.
        engine::PlayerPrefs::OpenInMemory();
        engine::PlayerPrefs::DeleteAll();
    }
    void TearDown() override {
        engine::PlayerPrefs::DeleteAll();
        Base::TearDown();
    }

    // Fixed steps of 1/60 second keep results independent of the machine's speed. A count of zero
    // steps nothing.
    static void Frames(int n) { engine::PlayerLoop::Step(n, 1.0f / 60.0f); }

    engine::GameObject* Part(const char* name, engine::Vector2 pos, engine::Vector2 size, engine::Transform* parent = nullptr) {
        return Box(name, parent ? parent : canvas->transform(), pos, size)->gameObject();
    }
    engine::Text* Label(const char* name, engine::Vector2 pos, engine::Vector2 size, int fontSize) {
        auto* t = Part(name, pos, size)->template AddComponent<engine::Text>();
        t->fontSize = fontSize;
        t->alignment = engine::TextAnchor::MiddleCenter;
        // The rendered test finds label pixels by this colour (red above 0.8, green above 0.6,
        // blue below 0.4), so a new colour must stay within those limits.
        t->color = engine::Color(1.0f, 0.85f, 0.2f, 1.0f);
        return t;
    }
    engine::Image* Bar(const char* name, engine::Vector2 pos, engine::Vector2 size, engine::Color colour,
                       engine::Transform* parent = nullptr) {
        auto* img = Part(name, pos, size, parent)->template AddComponent<engine::Image>();
        img->color = colour;
        // fillAmount crops an image only in the Filled type; here it grows along the width.
        img->type = engine::Image::Type::Filled;
        img->fillMethod = engine::Image::FillMethod::Horizontal;
        return img;
    }

    engine::GameObject* Panel(const char* name, engine::Vector2 pos, engine::Vector2 size,
                              engine::Color colour = engine::Color(0.15f, 0.15f, 0.18f, 1)) {
        engine::GameObject* go = Part(name, pos, size);
        go->template AddComponent<engine::Image>()->color = colour;
        return go;
    }
    // A white needle turning about its foot at `pos` from the canvas centre.
    engine::GameObject* Needle(const char* name, engine::Vector2 pos, float length) {
        // With the pivot at the bottom middle, a turn about z swings the tip while the foot stays
        // at the dial's centre.
        engine::RectTransform* rt = MakeRect(name, canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, pos,
                                             {6, length}, {0.5f, 0.0f});
        rt->gameObject()->template AddComponent<engine::Image>()->color = engine::Color::white();
        return rt->gameObject();
    }

    // Builds every gauge and control group the dashboard knows.
    XQ::VehicleController::CarDashboard* MakeDashboard() {
        // Each call makes a new canvas and drops the pointer to the last one without destroying
        // it; a test that builds several destroys the old canvas itself.
        canvas = MakeCanvas();
        auto* d = canvas->gameObject()->template AddComponent<XQ::VehicleController::CarDashboard>();
        Panel("RpmDial", {-250, 40}, {220, 220});
        Panel("SpeedDial", {250, 40}, {220, 220});
        d->RpmNeedle = Needle("RpmNeedle", {-250, 40}, 95);
        d->RpmFill = Bar("RpmFill", {-250, -60}, {200, 24}, engine::Color(0.9f, 0.2f, 0.1f, 1));
        d->SpeedNeedle = Needle("SpeedNeedle", {250, 40}, 95);
        d->SpeedLabel = Label("SpeedLabel", {250, -60}, {220, 60}, 40);
        engine::GameObject* frame = Part("NosFrame", {0, -200}, {200, 24});
        d->NosFill = Bar("NosFill", {0, 0}, {200, 24}, engine::Color(0.2f, 0.5f, 1.0f, 1), frame->transform());
        // Anchored to both corners with no offsets, the fill takes its size from NosFrame instead
        // of the 200 x 24 given above, so widening the frame widens the bar too.
        d->NosFill->rectTransform()->Set({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
        d->NosNeedle = Needle("NosNeedle", {0, -170}, 50);
        d->ManualGearUIGroup = Part("ManualGear", {350, -200}, {60, 120});
        d->GearLabel = Label("GearLabel", {0, 60}, {80, 80}, 56);
        d->BrakeBttn = Panel("Brake", {-330, -230}, {80, 80}, engine::Color(0.6f, 0.1f, 0.1f, 1));
        d->GyroBrakeBttn = Panel("GyroBrake", {-230, -230}, {80, 80}, engine::Color(0.6f, 0.1f, 0.4f, 1));
        d->SteeringButtons = Panel("SteeringButtons", {-280, 230}, {180, 70}, engine::Color(0.2f, 0.4f, 0.2f, 1));
        engine::GameObject* wheel = Panel("Wheel", {-200, 0}, {200, 200}, engine::Color(0.5f, 0.5f, 0.55f, 1));
        d->SteeringWheel = wheel->template AddComponent<UISteeringWheelController>();
        engine::UiSystem::UpdateLayout();
        d->UpdateCarControls();  // the fields were set after its creation
        return d;
    }
    // A car whose values only the test sets.
    XQ::VehicleController::CarController* MakeCar() {
        engine::GameObject* go = engine::GameObject::Create("Car");
        auto* wrapper = go->template AddComponent<XQ::VehicleController::CarController>();
        // Both controllers share one object, so destroying the wrapper's object ends car as well.
        car = go->template AddComponent<TorvaCarControllerV>();
        car->set_enabled(false);
        return wrapper;
    }

    engine::Canvas* canvas = nullptr;
    // The last car made; not owned here, and dangling once its object is destroyed.
    TorvaCarControllerV* car = nullptr;
};

using DashboardTest = DashboardFixture<UiTest>;

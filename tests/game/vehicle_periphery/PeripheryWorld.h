#pragma once
// A clean engine for the vehicle-periphery tests: in-memory storage, default vehicle settings,
// an 800x600 screen; helpers for a hand-driven car and a screen canvas.
#include <gtest/gtest.h>

#include <string>

#include "../vehicle/VehicleTestWorld.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"

namespace periphery {

constexpr float kStep = 0.02f;  // one frame, one physics step

class World : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A car whose own steps are off (the test writes its fields): a body without gravity, a
    // box collider and the controller.
    static TorvaCarControllerV* MakeHandCar(const std::string& name = "HandCar", engine::Vector3 at = {});
    // A main camera at `at`.
    static engine::GameObject* MakeMainCamera(engine::Vector3 at);
    static engine::Canvas* MakeCanvas();
    // A centred rectangle of `size` at `pos` from the parent's centre.
    static engine::RectTransform* Box(const char* name, engine::Transform* parent, engine::Vector2 pos,
                                      engine::Vector2 size);
    static void Frames(int n) { engine::PlayerLoop::Step(n, kStep); }
};

}  // namespace periphery

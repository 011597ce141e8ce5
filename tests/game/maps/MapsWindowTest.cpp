// The draw calls a spawn view really costs, shadows included, drawn in a window (skipped where
// there is no display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/Common/Util/PlayerSpawnPoints.h"

namespace {

// Uses the same camera placing as the headless budget test, but reads the draw calls the renderer
// reports. The two limits of 400 should be kept in step when the budget changes.
TEST(MapsWindow, SpawnViewsDrawWithinThePhoneBudget) {
    engine::PlayerLoop::ResetAll();
    engine::PlayerPrefs::OpenInMemory();
    engine::WindowOptions o;
    o.hidden = true;
    o.width = 640;
    o.height = 360;
    o.vsync = false;
    if (!engine::Window::Open(o)) {
        // The order tells two failures apart: a machine without a display skips the test, while a
        // display on which no window opens is a real failure.
        if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display to render on";
        FAIL() << "a display exists but no OpenGL context could be made";
    }
    for (const char* name : {"City", "Highway", "Circuit", "KingArena"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(engine::SceneManager::LoadScene(name));
        engine::PlayerLoop::Frame(0.02f);
        engine::GameObject* cam = engine::GameObject::Find("Map Camera");
        auto* points = engine::GameObject::Find("Spawn-Points")->GetComponent<XQ::Common::PlayerSpawnPoints>();
        ASSERT_TRUE(cam && points);
        int worst = 0;
        // Every fourth place: software drawing is slow, and neighbours see much the same.
        for (std::size_t k = 0; k < points->SpawnPoints.size(); k += 4) {
            // With ten spawn places this visits indices 0, 4 and 8.
            engine::Transform* car = points->SpawnPoints[k].CarPoint.get();
            cam->transform()->set_position(car->position() - car->forward() * 9.0f + engine::Vector3(0, 3.5f, 0));
            cam->transform()->set_rotation(car->rotation() * engine::Quaternion::Euler(12, 0, 0));
            // The counters describe the last frame, so the camera has to be moved before this
            // frame is drawn and the count read after it.
            engine::PlayerLoop::Frame(0.02f);
            worst = std::max(worst, engine::RenderSystem::lastFrame().drawCalls);
        }
        // A frame that drew nothing would meet the upper limit easily, so zero is ruled out first.
        EXPECT_GT(worst, 0);
        EXPECT_LT(worst, 400);
        std::printf("[budget] %s: at most %d draw calls from a spawn view\n", name, worst);
    }
    engine::Window::Close();
    engine::PlayerLoop::ResetAll();
}

}  // namespace

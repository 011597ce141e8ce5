/*
 * Resets the engine around each UI test and builds the canvases and rectangles that the tests hang
 * widgets on. MakeCanvas comes first in a test, since MakeRect and Box need a parent transform,
 * and Box is MakeRect with both anchors at the parent's middle. The windowed fixture adds a hidden
 * OpenGL window on top of the same reset, so that Frame can hand back drawn pixels.
 */
#pragma once
#include <gtest/gtest.h>

#include "../render/FrameGrab.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/Screen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

// A clean engine and an 800x600 screen for every test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::Screen::SetSize(800, 600);
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

public:
    static engine::Canvas* MakeCanvas(int sortingOrder = 0) {
        auto* go = engine::GameObject::Create("Canvas");
        go->AddComponent<engine::RectTransform>();
        auto* c = go->AddComponent<engine::Canvas>();
        c->sortingOrder = sortingOrder;
        go->AddComponent<engine::GraphicRaycaster>();
        engine::UiSystem::UpdateLayout();
        return c;
    }
    // When aMin equals aMax, size is the size of the box itself. When the anchors are apart, size
    // is added to the stretch between them, so {0, 0}, {1, 1} with zero pos and size fills the
    // parent.
    static engine::RectTransform* MakeRect(const char* name, engine::Transform* parent, engine::Vector2 aMin,
                                           engine::Vector2 aMax, engine::Vector2 pos, engine::Vector2 size,
                                           engine::Vector2 pivot = {0.5f, 0.5f}) {
        auto* go = engine::GameObject::Create(name);
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetParent(parent, false);
        rt->Set(aMin, aMax, pos, size, pivot);
        return rt;
    }
    // A centred rectangle of a size at a position from the parent's centre.
    static engine::RectTransform* Box(const char* name, engine::Transform* parent, engine::Vector2 pos,
                                      engine::Vector2 size) {
        return MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    }
};

// UiTest in a hidden window of `width` x `height` with real (software) OpenGL; skipped only
// where no display exists at all.
template <int Width, int Height>
class UiWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        engine::WindowOptions o;
        o.hidden = true;
        o.width = Width;
        o.height = Height;
        o.vsync = false;
        if (!engine::Window::Open(o)) {
            // Both macros return from SetUp. The test body is then left out but TearDown still
            // runs, so Window::Close is reached even when no window was opened.
            if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display to render on";
            FAIL() << "a display exists but no OpenGL context could be made";
        }
        // UiTest::SetUp has just set 800x600, so the size has to be set again to match the window.
        engine::Screen::SetSize(Width, Height);
    }
    void TearDown() override {
        engine::Window::Close();
        UiTest::TearDown();
    }
    static std::shared_ptr<engine::Texture2D> Frame() { return RenderFrame(); }
};

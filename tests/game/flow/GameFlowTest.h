/*
 * Starts the game through its own start routine and reads back what a player would see. Set-up
 * puts the screen size on top of the base fixture's clean world; a test then starts the game,
 * steps the player loop itself and asks the static helpers about the scene, the popup and the
 * loading screen.
 */
#pragma once
// The game started as the program starts it, on an 800 x 600 screen.
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/Common/UI/LoadingScreen.h"
#include "game/Common/UI/PopUps.h"
#include "game/Game-Files/Scripts/GameFlow.h"
#include "tests/game/flow/FlowTest.h"

class GameFlowTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        engine::Screen::SetSize(800, 600);
    }
    void StartGame(const std::string& map = "") {
        std::string error;
        ASSERT_TRUE(GameFlow::Start(map, error)) << error;
    }
    static std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }
    static bool PopupShown() {
        PopUps* p = PopUps::Instance();
        return p && p->ScreenRoot && p->ScreenRoot->activeSelf();
    }
    static bool LoadingShown() {
        LoadingScreen* s = LoadingScreen::Instance();
        return s && s->LoadingPanel && s->LoadingPanel->gameObject()->activeSelf();
    }
    // A click at the middle of a widget, through the event system.
    static void Click(engine::Component* widget) {
        // Layout is brought up to date before the corners are read. Corners 0 and 2 are opposite,
        // so their average is the middle.
        engine::UiSystem::UpdateLayout();
        auto corners = dynamic_cast<engine::RectTransform*>(widget->transform())->GetWorldCorners();
        engine::EventSystem::InjectClick(
            -1, {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
    }
};

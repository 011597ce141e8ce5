/*
 * Gives the screen tests a fixture that resets the engine's global state before and after each
 * test, then drives it by stepping frames by hand, so no real time passes. Derived fixtures call
 * its SetUp before they create objects of their own. Opened links, logged analytics names and log
 * entries are collected in members for the tests to inspect. Prefabs are spawned with their layout
 * already computed.
 */
#pragma once
// A clean world for every test: empty in-memory storage, an 800x600 screen, Arabic selected,
// no backend state, analytics written to a scratch file and recorded by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/PlatformAnalytics.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/platform/Links.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiSystem.h"
#include "game/Common/Util/BackManager/BackManager.h"
#include "game/Firebase/AnalyticsMan.h"

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        engine::PlayerPrefs::DeleteAll();
        engine::Screen::SetSize(800, 600);
        engine::backend::Backend::ResetDefault();
        engine::Links::Reset();
        // The callback captures this fixture, so it must not be called after the test object is
        // gone; TearDown resets Links. The answer is read at the time of each call, so a test may
        // change it midway.
        engine::Links::SetOpener([this](const std::string& url) {
            opened.push_back(url);
            return openerAnswers;
        });
        // The process id in the name keeps test processes that run at the same time from sharing a
        // file.
        analyticsFile = std::filesystem::temp_directory_path() / ("screens-analytics-" + std::to_string(::getpid()) + ".jsonl");
        engine::backend::PlatformAnalytics::SetFilePath(analyticsFile.string());
        XQ::AnalyticsMan::OnEventLogged.Add([this](const std::string& name) { events.push_back(name); });
    }
    void TearDown() override {
        // The listener added in SetUp also captures this fixture and must be dropped before the
        // fixture is destroyed.
        XQ::AnalyticsMan::ResetStatics();
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::DeleteAll();
        engine::backend::Backend::ResetDefault();
        engine::backend::PlatformAnalytics::Reset();
        engine::Links::Reset();
        std::filesystem::remove(analyticsFile);
    }

    static void Seconds(float s) { engine::PlayerLoop::StepSeconds(s); }
    static void Frames(int n = 1) { engine::PlayerLoop::Step(n); }
    // One press of the device's back button (Escape), released again.
    static void PressBack() {
        engine::Input::FeedKey(engine::KeyCode::Escape, true);
        // A frame must run between press and release, or the key could go down and up without any
        // frame seeing it. One press therefore costs two frames of game time.
        engine::PlayerLoop::Step(1);
        engine::Input::FeedKey(engine::KeyCode::Escape, false);
        engine::PlayerLoop::Step(1);
    }
    engine::GameObject* Spawn(const char* prefab) {
        engine::GameObject* p = engine::Resources::LoadPrefab(prefab);
        // The failure is recorded without ending the test, so the caller gets null and must check
        // it before use. The logged errors are added to the message to show why loading failed.
        if (!p) {
            std::string why;
            for (const auto& e : logs.entries())
                if (e.level == engine::LogLevel::Error) why += e.text + "\n";
            ADD_FAILURE() << "prefab " << prefab << " did not load: " << why;
            return nullptr;
        }
        engine::GameObject* go = engine::Instantiate(p);
        engine::UiSystem::UpdateLayout();
        return go;
    }
    template <class T>
    static T* Find(engine::GameObject* root, const std::string& name) {
        // The first component whose object has the name wins. A miss is recorded as a failure and
        // returns null.
        for (T* c : root->GetComponentsInChildren<T>(true))
            if (c->gameObject()->name() == name) return c;
        ADD_FAILURE() << "no " << name;
        return nullptr;
    }

    std::vector<std::string> opened;
    bool openerAnswers = true;
    std::vector<std::string> events;
    std::filesystem::path analyticsFile;
    // As a member it exists before SetUp runs, so errors logged during setup are captured too.
    engine::LogCapture logs;
};

#pragma once
// A clean world for the online layer: in-memory storage, a backend address nothing answers on,
// the platform's analytics written to a scratch file, every event recorded as each analytics
// service received it, and the backend check answered by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/PlatformAnalytics.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "game/Firebase/AnalyticsMan.h"
#include "game/Firebase/FirebaseManager.h"

struct HostedEvent {
    std::string name;
    std::vector<engine::backend::AnalyticsParameter> params;
};

class OnlineTest : public ::testing::Test {
protected:
    using DependencyDone = std::function<void(const engine::backend::DependencyResult&)>;

    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        hosted.clear();
        logs.Clear();
        pendingCheck = nullptr;
        answerAtOnce = true;
        engine::PlayerPrefs::OpenInMemory();
        engine::PlayerPrefs::DeleteAll();
        engine::backend::BackendOptions options;
        options.url = "http://127.0.0.1:9";
        engine::backend::Backend::SetDefaultOptions(options);
        analyticsFile = std::filesystem::temp_directory_path() /
                        ("online-analytics-" + std::to_string(::getpid()) + ".jsonl");
        std::filesystem::remove(analyticsFile);
        engine::backend::PlatformAnalytics::SetFilePath(analyticsFile.string());
        // The check waits until the test answers it (Answer), unless told to answer at once.
        XQ::Firebase::FirebaseManager::SetDependencyCheck([this](DependencyDone done) {
            pendingCheck = std::move(done);
            if (answerAtOnce) Answer(engine::backend::DependencyStatus::Available);
        });
        XQ::AnalyticsMan::OnHostedEventLogged.Add(
            [this](const std::string& name, const std::vector<engine::backend::AnalyticsParameter>& p) {
                hosted.push_back({name, p});
            });
    }
    void TearDown() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::DeleteAll();
        engine::backend::Backend::ResetDefault();
        engine::backend::PlatformAnalytics::Reset();
        std::filesystem::remove(analyticsFile);
    }

    void Answer(engine::backend::DependencyStatus status) {
        if (pendingCheck) pendingCheck({status, {}});
    }
    // Lines of the platform's analytics file, parsed.
    std::vector<nlohmann::ordered_json> PlatformEvents() const {
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(analyticsFile);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
    static void Frames(int n = 1) { engine::PlayerLoop::Step(n, 1.0f / 60.0f); }
    static void Seconds(float s) { engine::PlayerLoop::StepSeconds(s, 0.05f); }

    bool answerAtOnce = true;
    DependencyDone pendingCheck;
    std::vector<HostedEvent> hosted;
    std::filesystem::path analyticsFile;
    engine::LogCapture logs;
};

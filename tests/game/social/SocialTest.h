#pragma once
// Web requests against the local test server, answered without sleeping: every request sent
// is noted, and the test waits for each one's result to be posted before running the
// main-thread dispatcher, as the frame loop would.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "game/Networking/Web-Requests/WebRequests.h"
#include "tests/engine/http/HttpTestServer.h"

class SocialTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::MainThread::Reset();
        XQ::Networking::NetworkingMan::SetSentObserver(
            [this](const engine::HttpRequestHandle& h) { sent.push_back(h); });
    }
    void TearDown() override {
        engine::MainThread::Reset();
        engine::PlayerLoop::ResetAll();
    }
    // Runs every request (and the ones their answers start) to its end.
    void Drain() {
        while (handled < sent.size()) {
            ASSERT_TRUE(sent[handled].WaitUntilPosted(std::chrono::seconds(20)));
            ++handled;
            engine::MainThread::RunPending();
        }
    }

    engine::LogCapture logs;
    engine::testing::HttpTestServer server;
    std::vector<engine::HttpRequestHandle> sent;
    size_t handled = 0;
};

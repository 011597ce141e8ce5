/*
 * Common ground for the advert tests: a fixture that resets the engine and installs fixed, short
 * advert timings, and a journal that event handlers write into. A test changes the settings if it
 * needs to, starts a load or a form, steps the player loop past the latency and then checks what
 * arrived.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/AdsSettings.h"
#include "engine/ads/MobileAds.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"

// Records events by name, each also noting whether it ran on the main thread inside a frame.
struct Journal {
    std::vector<std::string> events;
    bool allOnMainThread = true;
    void Add(const std::string& e) {
        events.push_back(e);
        // One event off the main thread or between frames clears this for good, so a single check
        // at the end covers them all.
        if (!engine::MainThread::IsMainThread() || !engine::PlayerLoop::inFrame()) allOnMainThread = false;
    }
};

// Clean engine, storage in memory, short house-advert timings, events on the main thread.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        engine::ads::AdsSettings s;
        s.initLatency = 0.1f;
        // Tests step 0.6 s, twelve frames of 0.05 s, to get past this.
        for (auto* k : {&s.appOpen, &s.interstitial, &s.rewarded, &s.rewardedInterstitial, &s.banner})
            k->loadLatency = 0.5f;
        s.interstitial.duration = 2.0f;
        s.interstitial.closeableAfter = 2.0f;
        s.rewarded.duration = 3.0f;
        s.rewardedInterstitial.duration = 3.0f;
        s.consent.updateLatency = 0.1f;
        s.consent.formLoadLatency = 0.1f;
        engine::ads::AdsSettings::Set(s);
        engine::ads::MobileAds::set_raiseAdEventsOnMainThread(true);
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    static void Seconds(float s) { engine::PlayerLoop::StepSeconds(s, 0.05f); }

    engine::LogCapture logs;
};

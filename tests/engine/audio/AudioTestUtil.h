/*
 * Gives audio tests a reset player loop, a private content folder and short generated clips. A
 * test writes files into the folder, loads them through Resources, steps the loop and inspects the
 * silent backend. Teardown resets the loop before the folder is deleted.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"

// Every test starts from a clean loop on the silent output, with its own content folder.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsole(false);
        engine::PlayerLoop::ResetAll();
        // Process id and test name together keep tests running at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("audio-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "audio");
        engine::Resources::SetContentRoot(dir_);
    }
    void TearDown() override {
        engine::PlayerLoop::ResetAll();
        engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, so cleanup cannot
        // upset the test.
        std::filesystem::remove_all(dir_, ec);
    }
    // Only the "audio" subfolder is created in SetUp, so paths should start there. The stream
    // closes on return, and a load that follows sees the complete file.
    void WriteFile(const std::string& relative, const std::string& bytes) {
        std::ofstream out(dir_ / relative, std::ios::binary);
        out << bytes;
    }
    engine::SilentAudioBackend& silent() {
        auto* s = engine::AudioSystem::silentBackend();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    std::filesystem::path dir_;
};

// A mono sine clip.
inline std::shared_ptr<engine::AudioClip> Tone(const std::string& name, float seconds, float hz = 440.0f,
                                               int rate = 22050) {
    // 0.5 s at 22050 Hz gives 11025 samples; a fraction of a sample is cut off.
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(6.2831853f * hz * i / rate);
    return engine::AudioClip::FromSamples(name, std::move(s), 1, rate);
}

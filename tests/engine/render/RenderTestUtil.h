/*
 * Gives render tests a common fixture, a temporary content folder and a vector comparison. While a
 * ContentDir lives, the engine's content root points into it, so a test writes its files first and
 * then loads them by relative path.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/render/Screen.h"

// Every test starts from a clean engine and a 200x100 headless screen.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::Screen::SetSize(200, 100);
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }
};

// A throw-away content folder for file-loading cases.
class ContentDir {
public:
    ContentDir() {
        // The process id separates test processes running at once; the counter separates folders
        // within one process.
        dir_ = std::filesystem::temp_directory_path() /
               ("render-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
        engine::Resources::SetContentRoot(dir_);
    }
    ~ContentDir() {
        engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void Write(const std::string& rel, const std::string& bytes) {
        auto p = dir_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    static inline int counter_ = 0;
};

// Copies both arguments first, so each expression is evaluated once.
#define EXPECT_VEC3_NEAR(a, b, eps)          \
    do {                                     \
        engine::Vector3 a_ = (a), b_ = (b);  \
        EXPECT_NEAR(a_.x, b_.x, eps) << "x"; \
        EXPECT_NEAR(a_.y, b_.y, eps) << "y"; \
        EXPECT_NEAR(a_.z, b_.z, eps) << "z"; \
    } while (0)

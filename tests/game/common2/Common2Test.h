#pragma once
#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"

// Each test starts with an empty world and empty in-memory storage.
class Common2Test : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        engine::PlayerPrefs::DeleteAll();
    }
    void TearDown() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::DeleteAll();
    }
};

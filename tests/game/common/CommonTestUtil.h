#pragma once
#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"

// Every common-library test starts and ends with an empty world.
class CommonTest : public ::testing::Test {
protected:
    void SetUp() override { engine::PlayerLoop::ResetAll(); }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }
};

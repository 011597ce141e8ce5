/*
 * Supplies an empty world around each core test and a component that writes its lifecycle calls to
 * one shared list. Tests compare that list with the expected order of hooks. The fixture does not
 * empty the list, so a test clears it just before the part it wants to compare.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/PlayerLoop.h"

// Every core test starts and ends with an empty world.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { engine::PlayerLoop::ResetAll(); }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }
};

// Records its hooks into a shared journal as "<name>.<Hook>".
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public engine::Component {
    ENGINE_COMPONENT(Recorder)
public:
    // Listed in ENGINE_FIELDS so that copies keep it and their entries can be told apart.
    std::string label = "r";
    ENGINE_FIELDS(label)
    void Awake() override { Journal().push_back(label + ".Awake"); }
    void OnEnable() override { Journal().push_back(label + ".OnEnable"); }
    void Start() override { Journal().push_back(label + ".Start"); }
    void Update() override { Journal().push_back(label + ".Update"); }
    void OnDisable() override { Journal().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Journal().push_back(label + ".OnDestroy"); }
};

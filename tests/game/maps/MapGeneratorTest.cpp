// The map generator: the same description gives the same bytes, and a bad description is
// refused with its reason before any scene file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/mapgen/MapGenerator.h"

namespace fs = std::filesystem;

namespace {

// The file is read in binary mode, so line endings are compared as they lie on disk. A file that
// cannot be opened gives an empty string and no error, so callers must check for empty text where
// a missing file matters.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keys are paths relative to the root, so trees generated under different folders can be equal.
// Directories themselves are not recorded: an extra empty folder would not make two trees differ.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = Read(e.path());
    return files;
}

class MapGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, which keeps the tests of this fixture out of
        // each other's output.
        dir = fs::temp_directory_path() / ("mapgen-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, since a stale scenes folder would
        // fail the check that refused descriptions write none.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(MapGenerator, SameDescriptionGivesTheSameBytes) {
    for (const char* map : {"City", "Circuit"}) {
        const std::string text = Read(fs::path(CARGAME_CONTENT_DIR) / "maps" / (std::string(map) + ".map.json"));
        ASSERT_FALSE(text.empty());
        mapgen::MapReport a, b;
        std::string error;
        ASSERT_TRUE(mapgen::GenerateMap(text, dir / "a", a, error)) << error;
        ASSERT_TRUE(mapgen::GenerateMap(text, dir / "b", b, error)) << error;
        const auto ta = Tree(dir / "a"), tb = Tree(dir / "b");
        // Two empty trees would also be equal, so the comparison below means something only once
        // files are known to exist.
        ASSERT_GT(ta.size(), 10u);
        // Comparing inside EXPECT_TRUE keeps whole file contents out of the failure message.
        EXPECT_TRUE(ta == tb) << map;
        EXPECT_EQ(a.triangles, b.triangles);
        // And the same bytes as the build made.
        EXPECT_EQ(ta.at("scenes/" + std::string(map) + ".json"),
                  Read(fs::path(CARGAME_GENERATED_DIR) / "scenes" / (std::string(map) + ".json")));
    }
}

TEST_F(MapGenerator, BadDescriptionsAreRefusedWithTheirReason) {
    // These fragments are valid by themselves and are pasted into the cases, so a case built from
    // them is refused for the one part it changes.
    const std::string road = R"("roads": [{"name": "R", "points": [[0, 0], [400, 0]]}])";
    const std::string spawns = R"("spawns": {"road": "R", "count": 12})";
    // The second field is a piece of the expected error text, not the whole message.
    struct Case {
        std::string text, why;
    } cases[] = {
        {"not json", "not a JSON object"},
        {R"({"scene": "../Up", )" + road + ", " + spawns + "}", "letters or digits"},
        {R"({"scene": "", )" + road + ", " + spawns + "}", "letters or digits"},
        {R"({"scene": "Few", )" + road + R"(, "spawns": {"road": "R", "count": 9}})", "at least ten spawn places (has 9)"},
        {R"({"scene": "NoRoad", )" + road + R"(, "spawns": {"road": "Elsewhere", "count": 12}})", "no road named \"Elsewhere\""},
        {R"({"scene": "OnePoint", "roads": [{"name": "R", "points": [[0, 0]]}]})", "at least two points"},
        {R"({"scene": "WideLanes", "roads": [{"name": "R", "points": [[0, 0], [9, 0]], "laneWidth": 9}]})", "lane width"},
        {R"({"scene": "Block", "grid": {"min": [0, 0], "cells": [1, 1], "blocks": [{"cell": [0, 0], "kind": "castle"}]}})",
         "unknown block kind \"castle\""},
        {R"({"scene": "Course", "roads": [{"name": "R", "points": [[0, 0], [400, 0]], "course": {}}]})", "must be closed"},
    };
    for (const auto& c : cases) {
        mapgen::MapReport report;
        std::string error;
        EXPECT_FALSE(mapgen::GenerateMap(c.text, dir, report, error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
    }
    // All refused cases shared this folder, so one check covers them together. It must come before
    // the valid description below, because a successful run does write scenes.
    EXPECT_FALSE(fs::exists(dir / "scenes"));
    // Exactly ten places is enough.
    mapgen::MapReport report;
    std::string error;
    EXPECT_TRUE(mapgen::GenerateMap(R"({"scene": "Ten", )" + road + R"(, "spawns": {"road": "R", "count": 10}})", dir,
                                    report, error))
        << error;
    EXPECT_EQ(report.spawnPoints, 10u);
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"

using engine::PlayerPrefs;
namespace fs = std::filesystem;

TEST(StorageTest, ValuesSurviveAReopenOfTheFile) {
    auto file = fs::temp_directory_path() / ("cargame-prefs-" + std::to_string(::getpid()) + ".sqlite");
    fs::remove(file);
    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    PlayerPrefs::SetInt("gold", 250);
    PlayerPrefs::SetFloat("volume", 0.75f);
    PlayerPrefs::SetString("name", "لاعب");
    PlayerPrefs::SetString("gone", "x");
    PlayerPrefs::DeleteKey("gone");
    PlayerPrefs::Close();

    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    EXPECT_EQ(PlayerPrefs::GetInt("gold"), 250);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "لاعب");
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("name", 3), 3);  // a text is not an int
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    EXPECT_FALSE(PlayerPrefs::HasKey("gold"));
    PlayerPrefs::Close();
    fs::remove(file);
}

TEST(StorageTest, UnopenableFileIsReportedAndStorageKeepsWorkingInMemory) {
    engine::LogCapture logs;
    EXPECT_FALSE(PlayerPrefs::Open("/proc/cargame-cannot-write-here/prefs.sqlite"));
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(PlayerPrefs::inMemory());
    PlayerPrefs::SetInt("k", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
    PlayerPrefs::Close();
}

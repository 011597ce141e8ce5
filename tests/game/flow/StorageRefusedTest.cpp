// The player record when the storage file refuses writes (held by another process): nothing
// stored is dropped, and the failed save says so.
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/PlayerPrefs.h"
#include "game/Common/Util/Encryption.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "tests/game/flow/FlowTest.h"

namespace fs = std::filesystem;

TEST_F(FlowTest, ALockedStorageFileDropsNothing) {
    const fs::path file =
        fs::temp_directory_path() / ("flow-locked-" + std::to_string(::getpid()) + ".sqlite");
    fs::remove(file);
    ASSERT_TRUE(engine::PlayerPrefs::Open(file.string()));
    engine::PlayerPrefs::SetBusyTimeoutMs(10);
    ASSERT_TRUE(engine::PlayerPrefs::SetString(DataManager::kStorageKey, "damaged"));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    // The damaged text cannot be kept aside, so it is not deleted either.
    EXPECT_EQ(DataManager::Data().Currency.Gold, DataManager::kNewGold);
    EXPECT_EQ(engine::PlayerPrefs::GetString(DataManager::kStorageKey), "damaged");
    EXPECT_FALSE(DataManager::SaveData());
    EXPECT_TRUE(DataManager::UpdateGold(5));  // the live record takes it; the next save stores it
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(DataManager::kLastGoodKey));
    EXPECT_TRUE(logs.Contains("could not be saved"));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(DataManager::SaveData());
    // The damaged text went aside before the save wrote over it.
    EXPECT_EQ(
        engine::PlayerPrefs::GetString(std::string(DataManager::kDamagedKeyPrefix) + std::to_string(kNow)),
        "damaged");
    DataManager::ResetStatics();
    EXPECT_EQ(DataManager::Data().Currency.Gold, DataManager::kNewGold + 5);
    EXPECT_EQ(engine::PlayerPrefs::GetString(DataManager::kLastGoodKey),
              engine::PlayerPrefs::GetString(DataManager::kStorageKey));
    engine::PlayerPrefs::SetBusyTimeoutMs(5000);
    engine::PlayerPrefs::Close();
    fs::remove(file);
    engine::PlayerPrefs::OpenInMemory();
}

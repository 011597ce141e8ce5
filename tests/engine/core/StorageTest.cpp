/*
 * Checks that PlayerPrefs keeps its values in an SQLite file and that memory and file agree when a
 * write fails. Most tests write, close and open the same file again, so the second read has to
 * come from disk. The failures are made for real: a path that cannot be created, a lock held by a
 * second connection, and a file-size limit in a child process.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"

using engine::PlayerPrefs;
namespace fs = std::filesystem;

TEST(StorageTest, ValuesSurviveAReopenOfTheFile) {
    auto file = fs::temp_directory_path() / ("cargame-prefs-" + std::to_string(::getpid()) + ".sqlite");
    // A process id can come round again, so a file left by an earlier run is removed first.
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
    // Followed by another reopen, because the keys must be gone from the file and not only from
    // memory.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    EXPECT_FALSE(PlayerPrefs::HasKey("gold"));
    PlayerPrefs::Close();
    fs::remove(file);
}

TEST(StorageTest, UnopenableFileIsReportedAndStorageKeepsWorkingInMemory) {
    engine::LogCapture logs;
    // No directory can be created under /proc, so opening fails whatever rights the test runs
    // with.
    EXPECT_FALSE(PlayerPrefs::Open("/proc/cargame-cannot-write-here/prefs.sqlite"));
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(PlayerPrefs::inMemory());
    PlayerPrefs::SetInt("k", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
    PlayerPrefs::Close();
}

namespace {

fs::path FreshPrefsFile(const std::string& name) {
    auto file = fs::temp_directory_path() / ("cargame-prefs-" + name + "-" + std::to_string(::getpid()) + ".sqlite");
    // SQLite may keep a write-ahead log and its shared-memory file beside the database. If old
    // ones stayed behind, they could be taken for part of the new file.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    return file;
}

}  // namespace

TEST(StorageTest, TextsHoldingNulBytesRoundTripThroughTheFile) {
    auto file = FreshPrefsFile("nul");
    // The lengths are given explicitly, because building a string from a plain literal stops at
    // the first zero byte. The cases put that byte in the middle, alone, at the end and between
    // multi-byte characters.
    const std::string cases[] = {std::string("a\0b", 3), std::string("\0", 1), std::string("end\0", 4),
                                 std::string("\xD9\x84\0\xD8\xA7", 5)};
    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(PlayerPrefs::SetString("k" + std::to_string(i), cases[i]));
    // The key holds a zero byte too. Cut short it would be stored as "key", which the check after
    // the reopen rules out.
    ASSERT_TRUE(PlayerPrefs::SetString(std::string("key\0tail", 8), "v"));
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(PlayerPrefs::GetString("k" + std::to_string(i)), cases[i]) << "case " << i;
    EXPECT_EQ(PlayerPrefs::GetString(std::string("key\0tail", 8)), "v");
    EXPECT_FALSE(PlayerPrefs::HasKey("key"));
    PlayerPrefs::Close();
    fs::remove(file);
}

TEST(StorageTest, AWriteRefusedByALockedFileIsReportedAndTheOldValueKept) {
    auto file = FreshPrefsFile("locked");
    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    // Each refused write waits this long for the lock, so three of them cost about 150 ms.
    PlayerPrefs::SetBusyTimeoutMs(50);
    ASSERT_TRUE(PlayerPrefs::SetInt("gold", 1));
    ASSERT_TRUE(PlayerPrefs::SetString("name", "old"));

    // Another process's connection holds the write lock past the busy time-out.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once and not at the first write, so the lock is held
    // until the ROLLBACK.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        engine::LogCapture logs;
        EXPECT_FALSE(PlayerPrefs::SetInt("gold", 2));
        EXPECT_FALSE(PlayerPrefs::SetString("name", "new"));
        EXPECT_FALSE(PlayerPrefs::DeleteKey("gold"));
        // One error for each refused call, the delete included.
        EXPECT_EQ(logs.Count(engine::LogLevel::Error), 3);
        // A refused write must not change what the getters answer, or memory would show a value
        // the file never got.
        EXPECT_EQ(PlayerPrefs::GetInt("gold"), 1);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "old");
    }
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(PlayerPrefs::SetInt("gold", 3));
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    EXPECT_EQ(PlayerPrefs::GetInt("gold"), 3);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "old");
    // Put back so that the short time-out does not carry over to later tests.
    PlayerPrefs::SetBusyTimeoutMs(5000);
    PlayerPrefs::Close();
    fs::remove(file);
}

// A full disk, made by a small file-size limit in a child process: every write the child was
// told succeeded is in the file after a reopen, every refused one left the old value.
TEST(StorageTest, WritesOnAFullDiskAreReportedAndNothingReportedSavedIsLost) {
    // Made before the fork: the name contains the process id, so a child building it for itself
    // would get a different file.
    auto file = FreshPrefsFile("full");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The limit applies to the whole process and, once the hard limit is lowered, an ordinary
    // process cannot raise it again. A child takes it so that the test program stays unlimited.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with an error that SQLite can hand back.
        std::signal(SIGXFSZ, SIG_IGN);
        // 98,304 bytes for each file, while the loop asks for 200 values of a little over 1,500
        // bytes, about 300,000 in all.
        rlimit limit{96 * 1024, 96 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        engine::LogCapture quiet;
        // _exit leaves without running the exit handlers and destructors copied from the parent.
        // The codes tell the failures apart: 2 for the open, 3 for memory that changed after a
        // refusal, 4 for the report.
        if (!PlayerPrefs::Open(file.string())) ::_exit(2);
        std::string report;
        int refused = 0;
        const std::string filler(1500, 'x');
        for (int i = 0; i < 200; ++i) {
            // Each of the 50 keys is tried four times; k0, for example, at i = 0, 50, 100 and 150.
            const std::string key = "k" + std::to_string(i % 50);  // rewrites too, not only new keys
            const std::string before = PlayerPrefs::GetString(key, "<none>");
            // The number comes first, so the parent can tell which write a stored value stems
            // from.
            const std::string value = std::to_string(i) + filler;
            if (PlayerPrefs::SetString(key, value)) {
                report += key + "=" + std::to_string(i) + "\n";
            } else {
                ++refused;
                if (PlayerPrefs::GetString(key, "<none>") != before) ::_exit(3);  // memory moved on
            }
        }
        report += "refused=" + std::to_string(refused) + "\n";
        // The child ends without calling Close, so whatever the parent finds was already in the
        // file when SetString answered.
        if (::write(out[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) ::_exit(4);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buf[4096];
    // Reads until the end of the pipe, which comes only when every write end is closed; that is
    // why the parent closes its own first. Reading before waitpid also keeps the child from
    // blocking on a full pipe.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child saw memory differ from the file after a refused write";

    std::map<std::string, int> saved;  // the last value reported stored, per key
    // Stays at -1 if the child's line is missing, which the check below refuses just like 0.
    int refused = -1;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        auto eq = line.find('=');
        if (line.rfind("refused=", 0) == 0) refused = std::stoi(line.substr(eq + 1));
        else saved[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    }
    EXPECT_GT(refused, 0) << "the limit never filled the disk";
    EXPECT_FALSE(saved.empty());
    ASSERT_TRUE(PlayerPrefs::Open(file.string()));
    // Compares the number together with the first "x" after it, so that 5 does not match a stored
    // 50.
    for (const auto& [key, i] : saved)
        EXPECT_EQ(PlayerPrefs::GetString(key).substr(0, std::to_string(i).size() + 1), std::to_string(i) + "x")
            << key;
    PlayerPrefs::Close();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
}

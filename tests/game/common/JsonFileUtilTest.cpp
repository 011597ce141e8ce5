/*
 * Checks saving records to JSON files and loading them back, plain or enciphered, directly or
 * through tasks. Each test works in its own temporary folder, which the fixture creates and
 * deletes, and many compare the folder's contents to show what a write leaves behind. The harder
 * tests interrupt writes, by a file-size limit or by killing forked writers, and then require the
 * target to stay whole and stale temporary files to be cleared. Task results reach the main thread
 * only when pending work is run, so the asynchronous tests must drain the queues before looking at
 * a result.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CommonTestUtil.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Reflection.h"
#include "game/Common/Util/BackgroundWorker.h"
#include "game/Common/Util/JsonFileUtil.h"

namespace fs = std::filesystem;
using XQ::JsonFileUtil;

namespace {

// The defaults matter: a failed load must give back exactly these values, and fields absent from a
// file keep them. The order in ENGINE_FIELDS is also the order of keys in the text the first test
// expects.
struct SaveRecord {
    int gold = 0;
    std::string name = "nobody";
    std::vector<int> cars;
    ENGINE_FIELDS(gold, name, cars)
    bool operator==(const SaveRecord&) const = default;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// WaitIdle lets the background work end, and RunPending then completes the tasks on the main
// thread, in that order. The second pass covers work queued by the first.
void FinishAsync() {
    XQ::Common::BackgroundWorker::WaitIdle();
    engine::MainThread::RunPending();
    XQ::Common::BackgroundWorker::WaitIdle();  // a continuation may queue more work
    engine::MainThread::RunPending();
}

}  // namespace

class JsonFiles : public CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        static int counter = 0;
        // The process id separates test programs running at the same time, and the static counter
        // separates tests within one program.
        dir_ = fs::temp_directory_path() /
               ("cargame-common-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        CommonTest::TearDown();
    }
    std::string P(const std::string& rel) const { return (dir_ / rel).string(); }
    fs::path dir_;
};

TEST_F(JsonFiles, WriteThenLoadPlainAndEnciphered) {
    SaveRecord rec{250, "Sam", {3, 7}};
    JsonFileUtil::WriteJsonFile(rec, P("sub/dir/plain.json"), false);  // missing folders are made
    EXPECT_EQ(ReadAll(P("sub/dir/plain.json")), R"({"gold":250,"name":"Sam","cars":[3,7]})");
    JsonFileUtil::WriteJsonFile(rec, P("secret.json"), true);
    std::string stored = ReadAll(P("secret.json"));
    EXPECT_EQ(stored.find("gold"), std::string::npos);
    EXPECT_EQ(XQ::Encryption::Decrypt(stored), std::optional<std::string>(engine::DumpJson(rec)));

    SaveRecord a, b;
    EXPECT_TRUE(JsonFileUtil::LoadJsonFile(P("sub/dir/plain.json"), false, a));
    EXPECT_TRUE(JsonFileUtil::LoadJsonFile(P("secret.json"), true, b));
    EXPECT_EQ(a, rec);
    EXPECT_EQ(b, rec);
    // No temporary file is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(JsonFiles, LoadOfAMissingPathAnswersFalseAndTheDefault) {
    // Filled with non-default values on purpose, so that the comparison below proves the load
    // reset the record and did not merely leave it alone.
    SaveRecord rec{9, "old", {1}};
    EXPECT_FALSE(JsonFileUtil::LoadJsonFile(P("nowhere/save.json"), true, rec));
    EXPECT_EQ(rec, SaveRecord{});
    EXPECT_FALSE(fs::exists(P("nowhere")));  // nothing made on the way
}

TEST_F(JsonFiles, LoadHonoursAByteOrderMarkAndReportsBrokenFiles) {
    std::ofstream(P("bom.json"), std::ios::binary) << "\xEF\xBB\xBF{\"gold\":4}";
    SaveRecord rec;
    EXPECT_TRUE(JsonFileUtil::LoadJsonFile(P("bom.json"), false, rec));
    EXPECT_EQ(rec.gold, 4);
    EXPECT_EQ(rec.name, "nobody");  // missing fields keep their defaults

    engine::LogCapture logs;
    std::ofstream(P("broken.json"), std::ios::binary) << "{\"gold\":";
    // An existing file that cannot be parsed throws, unlike a missing path, which answers false.
    // Callers can therefore tell a first run from a damaged save.
    EXPECT_THROW(JsonFileUtil::LoadJsonFile(P("broken.json"), false, rec), XQ::JsonFileError);
    EXPECT_THROW(JsonFileUtil::LoadJsonFile(P("bom.json"), true, rec), XQ::JsonFileError);  // not enciphered
}

TEST_F(JsonFiles, InterruptedWriteLeavesTheOldFileWhole) {
    SaveRecord old{1, "old", {}};
    JsonFileUtil::WriteJsonFile(old, P("save.json"), true);
    std::string before = ReadAll(P("save.json"));

    // The file-size limit stops the next write part-way, as a full disk would.
    SaveRecord big{2, std::string(4096, 'n'), std::vector<int>(500, 7)};
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error that the writer can turn into an exception.
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The record's JSON is 5125 bytes, zero-filled to 5136 for the cipher and 6848 characters as
    // Base64, so 1024 bytes cuts the write off well before its end. Only the soft limit is
    // lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    // The exception is caught and noted here so that the limit and signal handler are put back
    // before anything else runs. Both apply to the whole process and would otherwise disturb later
    // tests.
    try {
        JsonFileUtil::WriteJsonFile(big, P("save.json"), true);
    } catch (const XQ::JsonFileError&) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldSignal);

    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadAll(P("save.json")), before);
    SaveRecord back;
    EXPECT_TRUE(JsonFileUtil::LoadJsonFile(P("save.json"), true, back));
    EXPECT_EQ(back, old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no leftover
}

TEST_F(JsonFiles, AsyncFormsRoundTripAndLoadNeverFaults) {
    SaveRecord rec{77, "async", {5}};
    auto write = JsonFileUtil::WriteJsonFileAsync(rec, P("a/save.json"), true);
    FinishAsync();
    ASSERT_TRUE(write.IsCompletedSuccessfully()) << write.Error();

    auto load = JsonFileUtil::LoadJsonFileAsync<SaveRecord>(P("a/save.json"), true);
    auto missing = JsonFileUtil::LoadJsonFileAsync<SaveRecord>(P("a/none.json"), true);
    std::ofstream(P("bad.json"), std::ios::binary) << "garbage";
    // The capture opens before the broken load is queued, since the worker could log the error at
    // any moment after that.
    engine::LogCapture logs;
    auto broken = JsonFileUtil::LoadJsonFileAsync<SaveRecord>(P("bad.json"), true);
    FinishAsync();
    ASSERT_TRUE(load.IsCompletedSuccessfully());
    EXPECT_TRUE(load.Result().Succeeded);
    EXPECT_EQ(load.Result().Data, rec);
    ASSERT_TRUE(missing.IsCompletedSuccessfully());
    EXPECT_FALSE(missing.Result().Succeeded);
    // The task form completes successfully even for garbage: the failure shows in Succeeded, in
    // the default Data and in the one logged error, where the direct form would throw.
    ASSERT_TRUE(broken.IsCompletedSuccessfully());
    EXPECT_FALSE(broken.Result().Succeeded);
    EXPECT_EQ(broken.Result().Data, SaveRecord{});
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "[XQ] Failed to read json file, Exception: "), 1);

    // A failed write faults its task.
    fs::create_directories(P("blocked/save.json"));  // a folder where the file should go
    // A directory already holds the target name, so the finished file cannot take its place.
    // Writes, unlike loads, report this by faulting.
    auto failed = JsonFileUtil::WriteJsonFileAsync(rec, P("blocked/save.json"), false);
    FinishAsync();
    EXPECT_TRUE(failed.IsFaulted());
}

TEST_F(JsonFiles, WritersKilledMidWriteLeaveNoTempFilesForTheNextWrite) {
    // The name alone is 1 MiB, which makes each write long enough for a kill to have a fair chance
    // of landing in the middle of one.
    const SaveRecord big{3, std::string(1 << 20, 'k'), std::vector<int>(1000, 9)};
    // Writers killed at whatever point they reached; some leave their temp behind.
    for (int round = 0; round < 12; ++round) {
        // The pipe tells the parent when the child has completed its first write, so the kill
        // lands in a later one and save.json already exists.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // The short-circuit sends the byte once, after the first successful write; from then
            // on the child rewrites the file until it is killed. On an exception it leaves through
            // _exit, which skips the test framework and the fixture's folder removal.
            for (bool told = false;; told = told || ::write(ready[1], "r", 1) == 1) {
                try {
                    JsonFileUtil::WriteJsonFile(big, P("save.json"), false);
                } catch (...) {
                    ::_exit(1);
                }
            }
        }
        ::close(ready[1]);
        char c;
        // The parent has closed its own write end, so a child that dies before reporting makes
        // this read return 0 and fail the assertion instead of blocking forever.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        // Reaping the child makes sure its process id no longer belongs to a process, not even a
        // zombie, before the folder is examined.
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    }
    int killedTemps = 0;
    for (const auto& e : fs::directory_iterator(dir_))
        killedTemps += e.path().filename().string().rfind("save.json.tmp-", 0) == 0;
    // Recorded but not asserted, because the number depends on where each kill happened to land.
    RecordProperty("temps_left_by_killed_writers", killedTemps);
    // One left by a writer that surely ended, and one under the name an earlier process of this
    // very pid could have left (which once made the first save fail).
    pid_t ended = ::fork();
    // This child exists only to supply the id of a process that has certainly ended.
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    std::ofstream(P("save.json.tmp-" + std::to_string(ended) + "-AbCdEf")) << "half";
    std::ofstream(P("save.json.tmp-" + std::to_string(::getpid()) + "-1")) << "half";
    // A live writer's temp and another file's temp stay.
    const std::string live = "save.json.tmp-" + std::to_string(::getppid()) + "-QwErTy";
    std::ofstream(P(live)) << "busy";
    std::ofstream(P("other.json.tmp-" + std::to_string(ended) + "-ZxCvBn")) << "other";

    const SaveRecord rec{4, "after", {1}};
    JsonFileUtil::WriteJsonFile(rec, P("save.json"), false);
    SaveRecord back;
    ASSERT_TRUE(JsonFileUtil::LoadJsonFile(P("save.json"), false, back));
    EXPECT_EQ(back, rec);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::string ownPid = "save.json.tmp-" + std::to_string(::getpid()) + "-1";
    // Leftovers of save.json from ended processes must be gone, including those of the killed
    // writers. Three temporary files remain: one for a different target, although its process has
    // ended, and two whose ids belong to running processes, the parent and this one.
    std::vector<std::string> expected{"other.json.tmp-" + std::to_string(ended) + "-ZxCvBn", "save.json", live,
                                      ownPid};
    std::sort(expected.begin(), expected.end());  // the two temps' order depends on the process ids
    EXPECT_EQ(left, expected);
}

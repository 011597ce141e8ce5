// Load on loopback, bounded and self-stopping: 200 clients each write their leaderboard row 10
// times while listening to the top 10, and 50 clients chat at 2 messages a second. Runs a few
// seconds by default, the full 30 s with CARGAME_LOAD_FULL=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "BackendTestSupport.h"
#include "engine/core/Log.h"

namespace backend_test {
namespace {

using Clock = std::chrono::steady_clock;

// Signs in 250 clients in one process, issues all board writes at once, paces the chat by the
// clock, then compares what the server stores and what the listeners saw with what was
// acknowledged. Results arrive while this thread runs the MainThread queue, through Pump or
// RunPending, so the counters they change need no lock, and a wait that did not run the queue
// would never end. The steps build on each other: sign-in supplies the ids that rows and messages
// carry, and the true top 10 is settled only once the writes are answered.
constexpr int kBoardClients = 200;
constexpr int kWritesPerRow = 10;
constexpr int kChatClients = 50;
constexpr auto kMessageInterval = std::chrono::milliseconds(500);

struct BoardClient {
    std::unique_ptr<eb::Backend> backend;
    std::string uid;
    eb::ListenerHandle top;
    std::vector<std::pair<std::string, double>> lastTop;  // as the listener last saw it
    // The write callback raises one of the two, so their sum is the number of answers received.
    int acked = 0, failed = 0;
    double lastScore = 0;
};

struct ChatClient {
    std::unique_ptr<eb::Backend> backend;
    std::string uid;
    eb::ListenerHandle messages;
    std::map<std::string, int> seen;  // key -> times reported
    int acked = 0, failed = 0;
};

TEST(BackendLoad, LeaderboardAndChatKeepEveryAcknowledgedWrite) {
    const char* full = std::getenv("CARGAME_LOAD_FULL");
    const auto duration = (full && std::string(full) == "1") ? std::chrono::seconds(30) : std::chrono::seconds(3);
    engine::LogCapture quiet;
    engine::MainThread::MarkMainThread();
    engine::MainThread::Reset();
    TempDir dir;
    auto options = ServerOptions(dir.file("load.sqlite"));
    options.maxListeners = kBoardClients + kChatClients + 10;
    options.requestThreads = 48;
    // Every client runs on this one loopback address: lift the per-address limits.
    options.maxConnectionsPerAddress = 4 * (kBoardClients + kChatClients);
    options.anonymousSignUpsPerMinute = 0;
    sb::BackendServer server(options);
    ASSERT_TRUE(server.Start());

    auto clientOptions = ClientOptions(server.url());
    clientOptions.requestTimeout = std::chrono::seconds(20);
    // The callbacks below keep references to these elements, so both vectors get their full size
    // here and must not grow while clients are alive: a reallocation would leave the references
    // dangling.
    std::vector<BoardClient> board(kBoardClients);
    std::vector<ChatClient> chat(kChatClients);
    int signedIn = 0, signInFailures = 0;
    auto signIn = [&](std::unique_ptr<eb::Backend>& b, std::string& uid) {
        b = std::make_unique<eb::Backend>(clientOptions);
        b->auth().SignInAnonymously([&](const eb::TaskResult<eb::User>& r) {
            if (r.completed()) {
                uid = r.value.uid;
                ++signedIn;
            } else {
                ++signInFailures;
                std::fprintf(stderr, "sign-in failed: %s\n", r.error.c_str());
            }
        });
    };
    for (auto& c : board) signIn(c.backend, c.uid);
    for (auto& c : chat) signIn(c.backend, c.uid);
    // Failures count as answers too, so a refused sign-in ends the wait at once and is reported by
    // the next check instead of by a timeout.
    ASSERT_TRUE(Pump([&] { return signedIn + signInFailures == kBoardClients + kChatClients; }, std::chrono::seconds(30)));
    ASSERT_EQ(signInFailures, 0);

    const auto boardRef = [](eb::Backend& b) { return b.database().GetReference("Leaderboards/Drift-Points"); };
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> score(0, 100000);
    for (auto& c : board) {
        c.top = boardRef(*c.backend).OrderByChild("Score").LimitToLast(10).ListenValue([&c](const eb::DatabaseEvent& e) {
            if (e.error) return;
            c.lastTop.clear();
            for (const auto& row : e.snapshot.children())
                c.lastTop.emplace_back(row.key(), row.child("Score").value().get<double>());
        });
        // The ten writes go to the same row without waiting for one another. lastScore keeps the
        // last one issued, so the later comparison with the stored row also proves that a client's
        // writes are applied in the order it made them.
        for (int i = 0; i < kWritesPerRow; ++i) {
            const double s = std::floor(score(rng));
            c.lastScore = s;
            boardRef(*c.backend).Child(c.uid).SetValue(json{{"PlayerId", c.uid}, {"UserName", "P"}, {"Score", s}},
                                                        [&c](const eb::TaskResult<eb::Done>& r) {
                                                            r.completed() ? ++c.acked : ++c.failed;
                                                        });
        }
    }
    for (auto& c : chat) {
        c.messages = c.backend->database().GetReference("Public-Chat/Messages").ListenChildAdded(
            [&c](const eb::DatabaseEvent& e) {
                // Counting reports per key, where a set would hide repeats, makes a message
                // delivered twice show up as 2.
                if (!e.error) ++c.seen[e.snapshot.key()];
            });
    }

    // Chat at 2 messages a second per client for the whole duration.
    std::set<std::string> ackedKeys;
    int sentMessages = 0;
    const auto start = Clock::now();
    auto nextTick = start;
    while (Clock::now() - start < duration) {
        if (Clock::now() >= nextTick) {
            for (auto& c : chat) {
                auto ref = c.backend->database().GetReference("Public-Chat/Messages").Push();
                // The key is copied into the callback because ref ends with this round, before the
                // answer arrives.
                const std::string key = ref.key();
                ++sentMessages;
                ref.SetValue(json{{"SenderUserId", c.uid}, {"SenderName", "C"}, {"SenderFlag", "EG"},
                                  {"Message", "m" + std::to_string(sentMessages)},
                                  {"TimeSent", {{"Timestamp", int64_t(1700000000000) + sentMessages}}}},
                             [&c, &ackedKeys, key](const eb::TaskResult<eb::Done>& r) {
                                 if (r.completed()) {
                                     ++c.acked;
                                     ackedKeys.insert(key);
                                 } else {
                                     ++c.failed;
                                 }
                             });
            }
            // Stepping from the planned time and not from now keeps the average rate when a round
            // runs late. In 3 s the rounds fall at 0, 0.5 and so on to 2.5 s: six rounds of 50, or
            // 300 messages.
            nextTick += kMessageInterval;
        }
        engine::MainThread::RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Every write answered, then every listener caught up (bounded waits).
    auto allAnswered = [&] {
        int n = 0;
        for (auto& c : board) n += c.acked + c.failed;
        for (auto& c : chat) n += c.acked + c.failed;
        return n == kBoardClients * kWritesPerRow + sentMessages;
    };
    ASSERT_TRUE(Pump(allAnswered, std::chrono::seconds(60)));
    for (auto& c : board) ASSERT_EQ(c.failed, 0);
    for (auto& c : chat) ASSERT_EQ(c.failed, 0);
    // The set merges equal keys, so a matching size also shows that no two clients made the same
    // key.
    EXPECT_EQ(ackedKeys.size(), static_cast<size_t>(sentMessages));

    // Nothing acknowledged is lost.
    const json rows = server.AdminGet("Leaderboards/Drift-Points");
    ASSERT_EQ(rows.size(), static_cast<size_t>(kBoardClients));
    for (auto& c : board) EXPECT_EQ(rows[c.uid]["Score"].get<double>(), c.lastScore);
    const json stored = server.AdminGet("Public-Chat/Messages");
    for (const auto& key : ackedKeys) EXPECT_TRUE(stored.contains(key)) << key;

    // Every chat listener saw every message once; every board listener ends on the true top 10.
    std::vector<std::pair<double, std::string>> all;
    for (auto it = rows.begin(); it != rows.end(); ++it) all.emplace_back(it.value()["Score"].get<double>(), it.key());
    // Pairs compare by score and then by key, the order the query uses for ties. Scores ascend, so
    // the top 10 are the last ten entries, 190 to 199 of 200; the row count asserted above keeps
    // the subtraction below from wrapping.
    std::sort(all.begin(), all.end());
    std::vector<std::pair<std::string, double>> expectedTop;
    for (size_t i = all.size() - 10; i < all.size(); ++i) expectedTop.emplace_back(all[i].second, all[i].first);
    // Sizes are enough to decide when to stop waiting; the loop after it checks the actual keys.
    // The board comparison includes order, lowest of the ten first.
    auto caughtUp = [&] {
        for (auto& c : chat)
            if (c.seen.size() < ackedKeys.size()) return false;
        for (auto& c : board)
            if (c.lastTop != expectedTop) return false;
        return true;
    };
    EXPECT_TRUE(Pump(caughtUp, std::chrono::seconds(30)));
    for (auto& c : chat) {
        int duplicates = 0;
        for (const auto& [key, count] : c.seen) duplicates += count > 1;
        EXPECT_EQ(duplicates, 0);
        for (const auto& key : ackedKeys) EXPECT_EQ(c.seen.count(key), 1u);
    }
    int wrongTop = 0;
    for (auto& c : board) wrongTop += c.lastTop != expectedTop;
    EXPECT_EQ(wrongTop, 0);
    std::printf("load: %d board writes, %d chat messages, %zu listeners, %.1f s\n", kBoardClients * kWritesPerRow,
                sentMessages, server.listenerCount(),
                std::chrono::duration<double>(Clock::now() - start).count());

    // The listeners' callbacks write into these elements, so the listeners are removed before the
    // vectors are cleared.
    for (auto& c : board) c.top.Remove();
    for (auto& c : chat) c.messages.Remove();
    board.clear();
    chat.clear();
    server.Stop();
    engine::MainThread::Reset();
}

}  // namespace
}  // namespace backend_test

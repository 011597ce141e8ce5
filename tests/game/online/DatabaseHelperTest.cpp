/*
 * Runs DatabaseHelper against an in-memory client to pin down how each request answers. A request
 * goes through the helper's connectivity and location checks to FakeDatabase, which completes it
 * on a worker thread; the helper then posts the answer, so the tests run one frame before they
 * look at it. Listener notices take a shorter path and arrive during the write itself. The fixture
 * installs a new client and an online connectivity function for each test, and the client's
 * request count shows whether a call got past the checks.
 */
#include <map>
#include <thread>

#include "OnlineTest.h"
#include "game/Firebase/DatabaseHelper.h"

using engine::backend::DataSnapshot;
using engine::backend::DatabaseEvent;
using engine::backend::Done;
using engine::backend::TaskResult;
using XQ::Firebase::DatabaseHelper;

namespace {

// A database in memory: reads complete on a worker thread (joined before the call returns),
// listeners hear every write at once, as the client's notices reach the main thread.
class FakeDatabase : public DatabaseHelper::Client {
public:
    std::map<std::string, nlohmann::json> nodes;
    // Counts reads, writes and listens alike, so zero proves that the helper turned a call away
    // before the client saw it.
    int requests = 0;
    std::string fault;  // set: every read faults with it

    void GetValue(const std::string& location, engine::backend::TaskCallback<DataSnapshot> done) override {
        ++requests;
        // The result is built on the calling thread before the worker starts, so the worker only
        // delivers a copy and does not touch nodes.
        TaskResult<DataSnapshot> r = fault.empty() ? TaskResult<DataSnapshot>::Ok(Snapshot(location))
                                                   : TaskResult<DataSnapshot>::Fail(fault);
        std::thread([done, r] { done(r); }).join();
    }
    void SetValue(const std::string& location, nlohmann::json value,
                  engine::backend::TaskCallback<Done> done) override {
        ++requests;
        // Writing null removes the node, so a later snapshot of it holds null just like one of a
        // location that was not written.
        if (value.is_null())
            nodes.erase(location);
        else
            nodes[location] = value;
        // Listeners are told before the write's own completion runs, and only on an exact location
        // match: a write to a child does not notify a listener on its parent.
        for (auto& [at, listener] : listeners)
            if (at == location) listener(DatabaseEvent{std::nullopt, Snapshot(at)});
        std::thread([done] { done(TaskResult<Done>::Ok({})); }).join();
    }
    void ListenValue(const std::string& location, engine::backend::DatabaseListener listener) override {
        ++requests;
        // The listener hears the current value once at registration, before any write; for a
        // missing node this is a snapshot holding null.
        listener(DatabaseEvent{std::nullopt, Snapshot(location)});
        listeners.emplace_back(location, std::move(listener));
    }

private:
    DataSnapshot Snapshot(const std::string& at) const {
        auto it = nodes.find(at);
        return DataSnapshot(at, it == nodes.end() ? nlohmann::json() : it->second);
    }
    std::vector<std::pair<std::string, engine::backend::DatabaseListener>> listeners;
};

// The field names double as the JSON keys, so records stored by the tests must use Messages and
// Title exactly.
struct ChatLimits {
    int Messages = 0;
    std::string Title;
    ENGINE_FIELDS(Messages, Title)
};

class DatabaseHelperTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        db = std::make_shared<FakeDatabase>();
        DatabaseHelper::SetClient(db);
        SetOnline(true);
    }
    void SetOnline(bool on) {
        online = on;
        // The function reads the member at the time of the call, so it reports the current state
        // and must not be called after the fixture is gone.
        DatabaseHelper::SetConnectivity([this] { return online; });
    }
    bool online = true;
    std::shared_ptr<FakeDatabase> db;
};

}  // namespace

TEST_F(DatabaseHelperTest, OfflineReadsFailOnTheNextFrameAndWritesStillGoOut) {
    SetOnline(false);
    int failed = 0, answered = 0;
    auto fail = [&failed] { ++failed; };
    // The two existence calls differ in the last argument, which asks for listening; offline, both
    // the single read and the listening form must fail.
    DatabaseHelper::CheckIfReferenceExists("a", [&](bool) { ++answered; }, fail, false);
    DatabaseHelper::CheckIfReferenceExists("a", [&](bool) { ++answered; }, fail, true);
    DatabaseHelper::GetInt("a", [&](int) { ++answered; }, fail);
    DatabaseHelper::GetDataFromLocation<ChatLimits>("a", [&](const std::shared_ptr<ChatLimits>&) { ++answered; },
                                                    fail, false);
    EXPECT_EQ(failed, 0);  // posted, not called inside the request
    Frames(1);
    EXPECT_EQ(failed, 4);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(db->requests, 0);
    // No frame runs between this write and the checks, so the value must reach the client inside
    // the call, and null callbacks must be accepted.
    DatabaseHelper::SetValue("a", 5, nullptr, nullptr);
    EXPECT_EQ(db->requests, 1);
    EXPECT_EQ(db->nodes["a"], 5);
}

TEST_F(DatabaseHelperTest, GetIntConvertsOrAnswersTheFailure) {
    struct Case {
        const char* name;
        nlohmann::json stored;  // null: no node
        bool ok;
        int value;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 2147483648 is one above
    // the largest 32-bit integer and -2147483649 one below the smallest; both must fail instead of
    // wrapping or clamping.
    const Case cases[] = {
        {"zero", 0, true, 0},
        {"missing", nullptr, false, 0},
        {"half down to even", 2.5, true, 2},
        {"half up to even", 3.5, true, 4},
        {"numeric text", "12", true, 12},
        {"largest", 2147483647, true, 2147483647},
        {"just too large", 2147483648LL, false, 0},
        {"just too small", -2147483649LL, false, 0},
        {"not a number", "abc", false, 0},
        {"an object", nlohmann::json{{"x", 1}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->nodes.clear();
        if (!c.stored.is_null()) db->nodes["Chat-Settings/Messages-Before-Ads"] = c.stored;
        // No case expects -1, so finding it afterwards proves that the success callback did not
        // run.
        int got = -1, failed = 0;
        DatabaseHelper::GetInt("Chat-Settings/Messages-Before-Ads", [&got](int v) { got = v; },
                               [&failed] { ++failed; });
        // The worker has already finished by now, yet the answer must still wait for the frame.
        EXPECT_EQ(got, -1);
        Frames(1);
        EXPECT_EQ(failed, c.ok ? 0 : 1);
        EXPECT_EQ(got, c.ok ? c.value : -1);
    }
}

TEST_F(DatabaseHelperTest, ExistenceListensForEveryChangeIncludingRemoval) {
    std::vector<bool> seen;
    DatabaseHelper::CheckIfReferenceExists("Chat-Blocked-Users/u1", [&seen](bool b) { seen.push_back(b); }, nullptr,
                                           true);
    for (nlohmann::json v : {nlohmann::json(1), nlohmann::json("text"), nlohmann::json{{"k", true}}})
        DatabaseHelper::SetValue("Chat-Blocked-Users/u1", v, nullptr, nullptr);
    DatabaseHelper::SetValue("Chat-Blocked-Users/u1", nullptr, nullptr, nullptr);
    // The first false comes from registration, the three trues from writes of different types, and
    // the last false from the removal. No frame has run, so each notice was passed on at once.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true, true, false}));
    // Starts true so that the false below can only come from an answer.
    bool exists = true;
    DatabaseHelper::CheckIfReferenceExists("Chat-Blocked-Users/u1", [&exists](bool b) { exists = b; }, nullptr, false);
    Frames(1);
    EXPECT_FALSE(exists);
}

TEST_F(DatabaseHelperTest, RecordsAreReadOnTheMainThreadAndMismatchesFail) {
    struct Case {
        const char* name;
        nlohmann::json stored;
        const char* outcome;  // "record", "null", "failed"
    };
    // Missing data counts as success with a null record, while data that does not fit the type
    // goes to the failure callback.
    const Case cases[] = {
        {"a record", nlohmann::json{{"Messages", 4}, {"Title", "hi"}}, "record"},
        {"no data", nullptr, "null"},
        {"a field of the wrong type", nlohmann::json{{"Messages", "four"}}, "failed"},
        {"not an object", 17, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->nodes.clear();
        if (!c.stored.is_null()) db->nodes["Chat-Settings"] = c.stored;
        std::string outcome;
        std::shared_ptr<ChatLimits> record;
        // The fake completes reads on a worker, so this turns true only if the helper hands the
        // record over to the main thread.
        bool onMain = false;
        DatabaseHelper::GetDataFromLocation<ChatLimits>(
            "Chat-Settings",
            [&](const std::shared_ptr<ChatLimits>& r) {
                outcome = r ? "record" : "null";
                record = r;
                onMain = engine::MainThread::IsMainThread();
            },
            [&] { outcome = "failed"; }, false);
        EXPECT_EQ(outcome, "");
        Frames(1);
        EXPECT_EQ(outcome, c.outcome);
        if (record) {
            EXPECT_TRUE(onMain);
            EXPECT_EQ(record->Messages, 4);
            EXPECT_EQ(record->Title, "hi");
        }
    }
}

TEST_F(DatabaseHelperTest, EmptyLocationsAndFaultsAnswerTheFailure) {
    int failed = 0;
    auto fail = [&failed] { ++failed; };
    // The success callbacks are null here and below, so a failing request must not need one.
    DatabaseHelper::CheckIfReferenceExists("", nullptr, fail, false);
    DatabaseHelper::GetInt("", nullptr, fail);
    DatabaseHelper::GetDataFromLocation<ChatLimits>("", nullptr, fail, true);
    DatabaseHelper::SetValue("", 1, nullptr, fail);
    Frames(1);
    EXPECT_EQ(failed, 4);
    EXPECT_EQ(db->requests, 0);  // the root is never written or read here
    db->fault = "permission denied";
    // Unlike the empty locations, this request reaches the client and fails there, but it answers
    // through the same callback one frame later.
    DatabaseHelper::GetInt("x", nullptr, fail);
    Frames(1);
    EXPECT_EQ(failed, 5);
    EXPECT_TRUE(logs.Contains(":GetInt : Request is faulted, location: x, error $permission denied"));
}

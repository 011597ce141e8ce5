// The backend against an in-process server: sign-in, tokens, access rules, listeners, queries,
// the offline queue, restarts, bad input, analytics and remote configuration.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "BackendTestSupport.h"
#include "engine/backend/PlatformAnalytics.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"

namespace backend_test {
namespace {

// Runs real clients and raw HTTP calls against a server living in the same process, with a fresh
// data directory and a clock that the tests move by hand. Client calls are asynchronous: Await and
// Pump run the MainThread queue until the callback has come, so a test reads like sequential code.
// Tests look at the server's side through AdminGet, which shows what was really stored whatever
// the client was told. A restart is Stop followed by StartServer with the old port, in that order,
// since the new server takes over the same port and data file.
class BackendService : public ::testing::Test {
protected:
    // Preferences are opened in memory before any client exists, so a test neither reads nor
    // changes a stored file. The server comes last, once the thread that will receive callbacks is
    // marked.
    void SetUp() override {
        engine::MainThread::MarkMainThread();
        engine::MainThread::Reset();
        engine::PlayerPrefs::OpenInMemory();
        StartServer();
    }
    // Clients go first, while the server can still answer them. GoogleTest calls this even when
    // SetUp failed, hence the null check. Several tests have stopped the server themselves, so
    // Stop must accept a second call.
    void TearDown() override {
        clients_.clear();
        if (server_) server_->Stop();
        engine::MainThread::RunPending();
        engine::MainThread::Reset();
        eb::Backend::ResetDefault();
    }
    // Port 0 lets the system pick a free port; a restart passes the old one so that existing
    // clients find the server at the same URL. The data file is the same on every call within a
    // test, which is how stored data outlives a server. The assertion leaves only this helper, so
    // the calling test goes on after a failure.
    void StartServer(int port = 0) {
        auto o = ServerOptions(dir_.file("backend.sqlite"));
        o.port = port;
        o.clock = [this] { return now_.load(); };
        server_ = std::make_unique<sb::BackendServer>(o);
        ASSERT_TRUE(server_->Start());
    }
    // Options that still carry the default URL are replaced as a whole by ones for the test
    // server, so another field set by the caller is lost unless the URL is set too. The vector
    // holds pointers, so the returned reference stays valid when more clients are added.
    eb::Backend& Client(eb::BackendOptions o = {}) {
        if (o.url == eb::BackendOptions().url) o = ClientOptions(server_->url());
        clients_.push_back(std::make_unique<eb::Backend>(o));
        return *clients_.back();
    }
    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value;
    // after a failure the caller gets whatever value the result holds.
    eb::User SignInAnonymously(eb::Backend& b) {
        auto r = Await<eb::User>([&](auto cb) { b.auth().SignInAnonymously(cb); });
        EXPECT_TRUE(r.completed()) << r.error;
        return r.value;
    }
    // Waits for the server's answer, so a completed result means the write was accepted. A null
    // value deletes the node.
    eb::TaskResult<eb::Done> Set(eb::Backend& b, const std::string& path, json value) {
        return Await<eb::Done>([&](auto cb) { b.database().GetReference(path).SetValue(value, cb); });
    }
    eb::TaskResult<eb::DataSnapshot> Get(const eb::Query& q) {
        return Await<eb::DataSnapshot>([&](auto cb) { q.GetValue(cb); });
    }

    TempDir dir_;
    // Seconds, read by the server through its clock callback, possibly on its own threads while a
    // test moves the time, hence atomic.
    std::atomic<int64_t> now_{1700000000};
    std::unique_ptr<sb::BackendServer> server_;
    // Declared after the server, so if they are still here when the fixture is destroyed, they go
    // before it.
    std::vector<std::unique_ptr<eb::Backend>> clients_;
};

// Builds a message that the access rules accept when sender is the id of the user who writes it.
// Tests change one field at a time to see that field refused. The timestamp is in milliseconds,
// unlike the server clock.
json Message(const std::string& sender, const std::string& text = "hi") {
    return json{{"SenderUserId", sender}, {"SenderName", "Sam"},  {"SenderFlag", "EG"},
                {"Message", text},        {"TimeSent", {{"Timestamp", 1700000000123}}}};
}

// Builds a row the rules accept when uid is the writer's own id and also the last key of the path,
// the score is not negative and the name has at most 64 characters.
json Row(const std::string& uid, double score, const std::string& name = "Sam") {
    return json{{"PlayerId", uid}, {"UserName", name}, {"Score", score}};
}

// ---- sign-in --------------------------------------------------------------------------------

TEST_F(BackendService, SignInKindsAndDifferentUserLinkFailure) {
    engine::LogCapture logs;
    auto& a = Client();
    int changes = 0;
    a.auth().AddUserChangedListener([&] {
        EXPECT_TRUE(engine::MainThread::IsMainThread());
        ++changes;
    });
    // The address is given in mixed case and comes back in lower case. The second attempt uses the
    // lower-case form and must collide, so both spellings mean one account.
    auto created = Await<eb::User>([&](auto cb) { a.auth().CreateUserWithEmail("Owner@Example.com", "secret-1", cb); });
    ASSERT_TRUE(created.completed()) << created.error;
    EXPECT_EQ(created.value.email, "owner@example.com");
    EXPECT_FALSE(created.value.isAnonymous());
    auto again = Await<eb::User>([&](auto cb) { a.auth().CreateUserWithEmail("owner@example.com", "other-pw", cb); });
    EXPECT_TRUE(again.faulted());
    EXPECT_NE(again.error.find("already in use"), std::string::npos);

    // The user is gone as soon as the call returns; the check below runs no queue in between.
    a.auth().SignOut();
    EXPECT_FALSE(a.auth().currentUser());
    auto wrong = Await<eb::User>([&](auto cb) { a.auth().SignInWithEmail("owner@example.com", "bad-pass", cb); });
    EXPECT_TRUE(wrong.faulted());
    auto back = Await<eb::User>([&](auto cb) { a.auth().SignInWithEmail("owner@example.com", "secret-1", cb); });
    ASSERT_TRUE(back.completed());
    EXPECT_EQ(back.value.uid, created.value.uid);

    // An anonymous player links the e-mail that belongs to the first account.
    auto& b = Client();
    const eb::User anon = SignInAnonymously(b);
    EXPECT_TRUE(anon.isAnonymous());
    auto link = Await<eb::User>([&](auto cb) {
        b.auth().LinkWithCredential(eb::Auth::EmailCredential("owner@example.com", "secret-1"), cb);
    });
    EXPECT_TRUE(link.faulted());
    EXPECT_NE(link.error.find("associated with a different user"), std::string::npos) << link.error;
    // A failed link must leave the anonymous user signed in, or the player would lose the id that
    // owns the data.
    EXPECT_EQ(b.auth().currentUser()->uid, anon.uid);

    // A fresh e-mail links, keeps the id, and later signs in to that same user.
    auto ok = Await<eb::User>([&](auto cb) {
        b.auth().LinkWithCredential(eb::Auth::EmailCredential("new@example.com", "secret-2"), cb);
    });
    ASSERT_TRUE(ok.completed()) << ok.error;
    EXPECT_EQ(ok.value.uid, anon.uid);
    EXPECT_EQ(ok.value.email, "new@example.com");
    auto profile = Await<eb::User>([&](auto cb) { b.auth().UpdateProfile({"Racer", "https://img.example/p.png"}, cb); });
    ASSERT_TRUE(profile.completed()) << profile.error;
    EXPECT_EQ(b.auth().currentUser()->displayName, "Racer");
    // A photo address has to be an absolute URL; a relative one is refused.
    auto badPhoto = Await<eb::User>([&](auto cb) { b.auth().UpdateProfile({"Racer", "not/absolute"}, cb); });
    EXPECT_TRUE(badPhoto.faulted());
    b.auth().SignOut();
    auto cred = Await<eb::User>([&](auto cb) {
        b.auth().SignInWithCredential(eb::Auth::EmailCredential("new@example.com", "secret-2"), cb);
    });
    ASSERT_TRUE(cred.completed());
    EXPECT_EQ(cred.value.uid, anon.uid);
    // The name was set before the sign-out, so it is the server's copy of the profile that comes
    // back with the new sign-in.
    EXPECT_EQ(cred.value.displayName, "Racer");

    auto token = Await<std::string>([&](auto cb) { b.auth().GetToken(false, cb); });
    ASSERT_TRUE(token.completed());
    // The result is ignored because the next line reports a shortfall with the actual count. Of
    // the five calls made on a, the repeated sign-up and the wrong password fail and change no
    // user, which leaves three. Client b has its own auth object and adds nothing.
    Pump([&] { return changes >= 3; });
    EXPECT_EQ(changes, 3);  // a: signed in, out, in again
    // Looks through the captured log for the live token and for the prefix that the passwords of
    // both accounts share.
    for (const auto& e : logs.entries()) {
        EXPECT_EQ(e.text.find(token.value), std::string::npos) << "a token reached the log";
        EXPECT_EQ(e.text.find("secret-"), std::string::npos) << "a password reached the log";
    }
}

TEST_F(BackendService, PasswordsAreStoredOnlyAsSaltedHashes) {
    // Both accounts use one password, so equal hashes would show that the salt is missing or
    // fixed.
    for (const char* email : {"one@example.com", "two@example.com"}) {
        auto r = Raw(server_->url(), "POST", "/auth/signup", json{{"email", email}, {"password", "same-password"}}.dump());
        ASSERT_EQ(r.status, 200);
    }
    // The file is opened directly below, so the server is stopped first and nothing else writes to
    // it during the read.
    server_->Stop();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file("backend.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT hash FROM credentials", -1, &q, nullptr);
    std::vector<std::string> hashes;
    while (sqlite3_step(q) == SQLITE_ROW) hashes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    sqlite3_close(db);
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_NE(hashes[0], hashes[1]);  // salted
    for (const auto& h : hashes) {
        // A result of 0 means the text starts with this prefix, the mark of an encoded Argon2id
        // hash, which carries its parameters and salt along with the digest.
        EXPECT_EQ(h.rfind("$argon2id$", 0), 0u);
        EXPECT_EQ(h.find("same-password"), std::string::npos);
    }
}

TEST_F(BackendService, SignedInUserIsKeptAcrossRuns) {
    auto o = ClientOptions(server_->url());
    o.persistLocalState = true;
    std::string uid;
    {
        // This client is destroyed at the end of the block, so the next one can know the user only
        // from saved state. The clients here are built directly, not through Client, which would
        // keep them alive until TearDown.
        eb::Backend first(o);
        auto r = Await<eb::User>([&](auto cb) { first.auth().SignInAnonymously(cb); });
        ASSERT_TRUE(r.completed());
        uid = r.value.uid;
    }
    eb::Backend second(o);
    ASSERT_TRUE(second.auth().currentUser());  // at once, without a request
    EXPECT_EQ(second.auth().currentUser()->uid, uid);
    // The kept session still works for the database (a fresh token is fetched on first use).
    auto w = Await<eb::Done>([&](auto cb) {
        second.database().GetReference("Leaderboards/Drift-Points/" + uid).SetValue(Row(uid, 3), cb);
    });
    EXPECT_TRUE(w.completed()) << w.error;
    second.auth().SignOut();
    // Signing out has to erase the saved session as well as the one in memory: a client built
    // afterwards starts with no user.
    eb::Backend third(o);
    EXPECT_FALSE(third.auth().currentUser());
}

TEST_F(BackendService, ForgedAndExpiredTokensAreRejected) {
    const RawUser u = RawAnonymous(server_->url());
    const std::string board = "/db/Leaderboards/Drift-Points";
    EXPECT_EQ(Raw(server_->url(), "GET", board, {}, u.idToken).status, 200);

    // Payload changed to claim another user, signature kept.
    std::string forged = u.idToken;
    // The new character differs from the old one whatever stands there, so the token is changed
    // for certain.
    forged[3] = forged[3] == 'A' ? 'B' : 'A';
    // Four ways to break a token: a changed payload under the old signature, text with no
    // structure, a signature with a character added, and a payload with the signature cut off. All
    // must get the same answer, which does not tell the caller what was wrong.
    const std::string altered[] = {forged, "garbage", u.idToken + "x", u.idToken.substr(0, u.idToken.find('.'))};
    for (const auto& t : altered) {
        auto r = Raw(server_->url(), "PUT", board + "/" + u.uid, Row(u.uid, 1).dump(), t);
        EXPECT_EQ(r.status, 401) << t;
        EXPECT_EQ(r.body.value("error", ""), "invalid_token");
    }
    // One second past an hour. The signature still matches, so the answer is token_expired and not
    // invalid_token, a difference that lets a caller tell a stale token from a false one.
    now_ += 3601;
    auto expired = Raw(server_->url(), "GET", board, {}, u.idToken);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.body.value("error", ""), "token_expired");
    // None of the four writes with a broken token left anything behind.
    EXPECT_TRUE(server_->AdminGet("Leaderboards").is_null());

    // The client notices the expiry, refreshes its token once and the write goes through.
    auto& c = Client();
    const eb::User user = SignInAnonymously(c);
    // This token was issued after the first jump, so the clock has to move again to make it stale.
    // The write below must still complete without the caller doing anything.
    now_ += 7200;
    EXPECT_TRUE(Set(c, "Leaderboards/Drift-Points/" + user.uid, Row(user.uid, 5)).completed());
    // A revoked session signs the client out.
    Raw(server_->url(), "POST", "/auth/signout", json{{"refreshToken", u.refreshToken}}.dump());
    // After the sign-out the refresh token buys no new id token, so the session cannot be
    // continued with it.
    EXPECT_EQ(Raw(server_->url(), "POST", "/auth/refresh", json{{"refreshToken", u.refreshToken}}.dump()).status, 401);
}

// ---- access rules ---------------------------------------------------------------------------

TEST_F(BackendService, EveryAccessRuleAllowsAndDeniesTable) {
    const RawUser sender = RawAnonymous(server_->url());
    const RawUser other = RawAnonymous(server_->url());
    const RawUser admin = RawAnonymous(server_->url());
    const RawUser blocked = RawAnonymous(server_->url());
    // AdminSet is not bound by the access rules: the table shows that even a chat admin gets 403
    // for writing Chat-Settings. It prepares one admin, one blocked user and two messages, m1 for
    // the attempts that must fail and m2 for the deletion that must succeed.
    ASSERT_TRUE(server_->AdminSet("Chat-Settings/Chat-Admins/" + admin.uid, true));
    ASSERT_TRUE(server_->AdminSet("Chat-Settings/Messages-Before-Ads", 2));
    ASSERT_TRUE(server_->AdminSet("Chat-Blocked-Users/" + blocked.uid, 1));
    ASSERT_TRUE(server_->AdminSet("Public-Chat/Messages/m1", Message(sender.uid)));
    ASSERT_TRUE(server_->AdminSet("Public-Chat/Messages/m2", Message(sender.uid)));

    json longText = Message(sender.uid, std::string(151, 'x'));
    // The limits count characters: two-byte letters reach them at the same count as one-byte ones.
    auto letters = [](int n) {
        std::string t;
        // This letter takes two bytes in UTF-8, so 150 of them are 300 bytes. A limit that counted
        // bytes would refuse the message that the table expects to pass.
        for (int i = 0; i < n; ++i) t += "\u0639";
        return t;
    };
    // The set of keys in a message is closed: a key the rules do not know makes the whole message
    // fail, even when the rest is right.
    json extraKey = Message(sender.uid);
    extraKey["Admin"] = true;
    json badFlag = Message(sender.uid);
    badFlag["SenderFlag"] = "../../etc";
    const std::string msgs = "/db/Public-Chat/Messages/";
    const std::string lb = "/db/Leaderboards/Drift-Points/";
    // The value is sent as its JSON text, so nullptr goes out as null, which in a PUT asks for
    // deletion. A GET carries it too, where it has no meaning.
    struct Case {
        const char* what;
        std::string method, target;
        json value;
        std::string token;
        int status;
    };
    // The cases run in order on one store, and those that succeed change what later ones meet.
    // Midway the admin blocks other, who can still write a leaderboard row and read the messages
    // afterwards: a block stops chat writes, not the rest. Move a case only after checking what it
    // relies on.
    const std::vector<Case> cases = {
        {"new message by its sender", "PUT", msgs + "n1", Message(sender.uid), sender.idToken, 200},
        {"message in another's name", "PUT", msgs + "n2", Message(other.uid), sender.idToken, 403},
        {"message by a blocked user", "PUT", msgs + "n3", Message(blocked.uid), blocked.idToken, 403},
        {"message without sign-in", "PUT", msgs + "n4", Message(sender.uid), "", 401},  // body refused unread
        {"message over 150 characters", "PUT", msgs + "n5", longText, sender.idToken, 403},
        {"message of 150 characters", "PUT", msgs + "n8", Message(sender.uid, std::string(150, 'x')), sender.idToken, 200},
        {"message of 150 two-byte letters", "PUT", msgs + "n9", Message(sender.uid, letters(150)), sender.idToken, 200},
        {"message of 151 two-byte letters", "PUT", msgs + "n10", Message(sender.uid, letters(151)), sender.idToken, 403},
        {"message with an extra key", "PUT", msgs + "n6", extraKey, sender.idToken, 403},
        {"message with a path as flag", "PUT", msgs + "n7", badFlag, sender.idToken, 403},
        {"sender rewrites own message", "PUT", msgs + "m1", Message(sender.uid, "edit"), sender.idToken, 403},
        {"sender deletes own message", "PUT", msgs + "m1", nullptr, sender.idToken, 403},
        {"other deletes a message", "PUT", msgs + "m1", nullptr, other.idToken, 403},
        {"admin deletes a message", "PUT", msgs + "m2", nullptr, admin.idToken, 200},
        {"admin blocks a user", "PUT", "/db/Chat-Blocked-Users/" + other.uid, 1, admin.idToken, 200},
        {"non-admin blocks a user", "PUT", "/db/Chat-Blocked-Users/" + sender.uid, 1, other.idToken, 403},
        {"blocked user unblocks self", "PUT", "/db/Chat-Blocked-Users/" + blocked.uid, nullptr, blocked.idToken, 403},
        {"admin writes chat settings", "PUT", "/db/Chat-Settings/Messages-Before-Ads", 0, admin.idToken, 403},
        {"own leaderboard row", "PUT", lb + sender.uid, Row(sender.uid, 12.5), sender.idToken, 200},
        {"zero row with empty id", "PUT", lb + other.uid, Row("", 0), other.idToken, 200},
        {"another's leaderboard row", "PUT", lb + other.uid, Row(sender.uid, 99), sender.idToken, 403},
        {"own row under another's id", "PUT", lb + sender.uid, Row(other.uid, 99), sender.idToken, 403},
        {"own row with an empty id and a score", "PUT", lb + sender.uid, Row("", 5), sender.idToken, 403},
        {"own row without an id", "PUT", lb + sender.uid, json{{"UserName", "S"}, {"Score", 1}}, sender.idToken, 403},
        {"row on a board the game lacks", "PUT", "/db/Leaderboards/Gold/" + sender.uid, Row(sender.uid, 1), sender.idToken, 403},
        {"row with a text score", "PUT", lb + sender.uid, json{{"UserName", "S"}, {"Score", "9999"}}, sender.idToken, 403},
        {"row with a negative score", "PUT", lb + sender.uid, Row(sender.uid, -1), sender.idToken, 403},
        {"row with a 65-character name", "PUT", lb + sender.uid, Row(sender.uid, 1, std::string(65, 'n')), sender.idToken, 403},
        {"row with a 64-character name", "PUT", lb + sender.uid, Row(sender.uid, 1, std::string(64, 'n')), sender.idToken, 200},
        {"row with 64 two-byte letters", "PUT", lb + sender.uid, Row(sender.uid, 1, letters(64)), sender.idToken, 200},
        {"row with 65 two-byte letters", "PUT", lb + sender.uid, Row(sender.uid, 1, letters(65)), sender.idToken, 403},
        {"row with an extra key", "PUT", lb + sender.uid, json{{"Score", 1}, {"Rank", 1}}, sender.idToken, 403},
        {"whole board", "PUT", "/db/Leaderboards/Drift-Points", json{{sender.uid, Row(sender.uid, 1)}}, sender.idToken, 403},
        {"whole message list", "PUT", "/db/Public-Chat/Messages", nullptr, admin.idToken, 403},
        {"unlisted node", "PUT", "/db/Other/x", 1, admin.idToken, 403},
        {"read messages", "GET", msgs.substr(0, msgs.size() - 1), nullptr, other.idToken, 200},
        {"read messages unsigned", "GET", msgs.substr(0, msgs.size() - 1), nullptr, "", 403},
        {"read chat settings", "GET", "/db/Chat-Settings/Messages-Before-Ads", nullptr, other.idToken, 200},
        {"read own block entry", "GET", "/db/Chat-Blocked-Users/" + other.uid, nullptr, other.idToken, 200},
        {"read a board", "GET", "/db/Leaderboards/Drift-Points", nullptr, other.idToken, 200},
        {"read all boards", "GET", "/db/Leaderboards", nullptr, other.idToken, 403},
        {"read the root", "GET", "/db/", nullptr, admin.idToken, 403},
        {"read unlisted", "GET", "/db/Other", nullptr, admin.idToken, 403},
        {"listen unlisted", "GET", "/listen/Other?kind=value", nullptr, admin.idToken, 403},
        {"listen unsigned", "GET", "/listen/Public-Chat/Messages?kind=child", nullptr, "", 403},
    };
    // The whole store is copied before each request, so a refused write is caught even when it
    // changes some other node.
    for (const auto& c : cases) {
        const json before = server_->AdminGet("");
        const auto r = Raw(server_->url(), c.method, c.target, c.value.dump(), c.token);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status != 200) {
            // A missing token gives two answers. A PUT is stopped with 401 before its body is
            // read, while a GET reaches the rules and gets 403 with permission_denied, like a
            // signed-in user who lacks the right.
            EXPECT_EQ(r.body.value("error", ""), c.status == 401 ? "not_signed_in" : "permission_denied") << c.what;
            EXPECT_EQ(server_->AdminGet(""), before) << c.what << " changed data";
        }
    }
    EXPECT_TRUE(server_->AdminGet("Public-Chat/Messages/n1").is_object());
    EXPECT_TRUE(server_->AdminGet("Public-Chat/Messages/m2").is_null());
    EXPECT_EQ(server_->AdminGet("Chat-Blocked-Users/" + other.uid), 1);
}

// ---- listeners and queries ------------------------------------------------------------------

TEST_F(BackendService, ListenersFireInDocumentedOrder) {
    auto& c = Client();
    const eb::User me = SignInAnonymously(c);
    auto& gen = c;  // keys made by the client, as the chat does
    std::vector<std::string> stored;
    for (int i = 0; i < 3; ++i) {
        // Push only makes a key here; nothing is written until AdminSet. Keys made one after
        // another sort in that order, which the comparison with stored relies on.
        const std::string key = gen.database().RootReference().Push().key();
        stored.push_back(key);
    }
    // Stored out of order: the listener still reports them in key order.
    for (int i : {2, 0, 1}) ASSERT_TRUE(server_->AdminSet("Public-Chat/Messages/" + stored[i], Message(me.uid, std::to_string(i))));

    std::vector<std::string> seen;
    auto chat = c.database().GetReference("Public-Chat/Messages").ListenChildAdded([&](const eb::DatabaseEvent& e) {
        EXPECT_TRUE(engine::MainThread::IsMainThread());
        // A fatal assertion inside a callback ends only the callback. The test itself then fails
        // on the count it waits for.
        ASSERT_FALSE(e.error) << e.error->message;
        seen.push_back(e.snapshot.key());
    });
    ASSERT_TRUE(Pump([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, stored);
    const auto ref = c.database().GetReference("Public-Chat/Messages").Push();
    ASSERT_TRUE(Await<eb::Done>([&](auto cb) { ref.SetValue(Message(me.uid, "new"), cb); }).completed());
    // The removal happens before the wait, so if it were reported like an addition, the fourth
    // entry could be the wrong key and the last check would show it.
    ASSERT_TRUE(server_->AdminSet("Public-Chat/Messages/" + stored[0], nullptr));  // removals are not reported
    ASSERT_TRUE(Pump([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen.back(), ref.key());

    // Value listener: now, then on each change at or below, including deletion.
    std::vector<json> values;
    const std::string row = "Leaderboards/Drift-Points/" + me.uid;
    auto board = c.database().GetReference("Leaderboards/Drift-Points").ListenValue([&](const eb::DatabaseEvent& e) {
        ASSERT_FALSE(e.error);
        // The path goes two levels down from the board, to the row and its score. When the row
        // does not exist the value is null, which is how both the start and the deletion appear in
        // the list.
        values.push_back(e.snapshot.child(me.uid + "/Score").value());
    });
    ASSERT_TRUE(Pump([&] { return values.size() == 1; }));
    EXPECT_TRUE(values[0].is_null());
    EXPECT_TRUE(Set(c, row, Row(me.uid, 1)).completed());
    EXPECT_TRUE(Set(c, row, Row(me.uid, 1)).completed());  // same value: no notice
    EXPECT_TRUE(Set(c, row, Row(me.uid, 2)).completed());
    EXPECT_TRUE(Set(c, row, nullptr).completed());
    ASSERT_TRUE(Pump([&] { return values.size() == 4; }));
    // Five steps give four notices: the initial state, score 1, score 2 and the deletion. A notice
    // for the repeated score would have put a second 1.0 in third place.
    EXPECT_EQ(values, (std::vector<json>{nullptr, 1.0, 2.0, nullptr}));

    // A denied listener ends with one error notice.
    std::vector<std::string> errors;
    auto denied = c.database().GetReference("Other").ListenValue([&](const eb::DatabaseEvent& e) {
        if (e.error) errors.push_back(e.error->code);
    });
    ASSERT_TRUE(Pump([&] { return !errors.empty(); }));
    // The listener is refused with the same code that a plain read of this path gets.
    EXPECT_EQ(errors, std::vector<std::string>{"permission_denied"});
    // Removed listeners get nothing more, not even notices already on their way. A marker listener
    // on the same path stays: once it has the new message, a notice for the removed one would have
    // come too.
    std::vector<std::string> marker;
    auto markerListener = c.database().GetReference("Public-Chat/Messages").ListenChildAdded(
        [&](const eb::DatabaseEvent& e) { marker.push_back(e.snapshot.key()); });
    // Three were stored at first, one of them was removed and one was added by the client, so a
    // new listener starts with three.
    ASSERT_TRUE(Pump([&] { return marker.size() == 3; }));  // the messages stored so far
    chat.Remove();
    const size_t before = seen.size();
    const auto late = c.database().GetReference("Public-Chat/Messages").Push();
    ASSERT_TRUE(Await<eb::Done>([&](auto cb) { late.SetValue(Message(me.uid), cb); }).completed());
    ASSERT_TRUE(Pump([&] { return !marker.empty() && marker.back() == late.key(); }));
    EXPECT_EQ(seen.size(), before);
    markerListener.Remove();
}

TEST_F(BackendService, OrderedScoreQueryWithMixedValuesAsGetAndListener) {
    auto& c = Client();
    const eb::User me = SignInAnonymously(c);
    // One row for each kind of score: numbers, a tie, a text, a boolean, none at all, and an
    // integer too large for a double. The rules would refuse some of these from a client, so they
    // are written through AdminSet.
    const json rows = json::parse(R"({
        "a": {"Score": 10}, "b": {"Score": "text"}, "c": {"UserName": "none"}, "d": {"Score": true},
        "e": {"Score": 5.5}, "f": {"Score": 10}, "g": {"Score": 9007199254740993}})");
    ASSERT_TRUE(server_->AdminSet("Leaderboards/Drift-Points", rows));
    const auto top = c.database().GetReference("Leaderboards/Drift-Points").OrderByChild("Score").LimitToLast(4);
    auto got = Get(top);
    ASSERT_TRUE(got.completed()) << got.error;
    std::vector<std::string> keys;
    for (const auto& s : got.value.children()) keys.push_back(s.key());
    // The rows c, d and e fall outside the last four: no score, true and 5.5 all come before 10.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "f", "g", "b"}));  // ties by key; texts after numbers
    // This is 2 to the power 53 plus 1, the first positive integer a double cannot hold. A detour
    // through double would give 9007199254740992.
    EXPECT_EQ(got.value.child("g/Score").value().get<int64_t>(), 9007199254740993);  // exact
    EXPECT_EQ(got.value.childrenCount(), 4u);

    std::vector<std::vector<std::string>> updates;
    auto live = top.ListenValue([&](const eb::DatabaseEvent& e) {
        ASSERT_FALSE(e.error);
        std::vector<std::string> k;
        for (const auto& s : e.snapshot.children()) k.push_back(s.key());
        updates.push_back(k);
    });
    ASSERT_TRUE(Pump([&] { return updates.size() == 1; }));
    EXPECT_TRUE(Set(c, "Leaderboards/Drift-Points/" + me.uid, Row(me.uid, 11)).completed());
    ASSERT_TRUE(Pump([&] { return updates.size() == 2; }));
    // The new score 11 lands between f at 10 and g. The limit stays at four, so the lowest entry,
    // a, drops out although its own row did not change.
    EXPECT_EQ(updates[1], (std::vector<std::string>{"f", me.uid, "g", "b"}));
}

// ---- offline queue and restarts -------------------------------------------------------------

TEST_F(BackendService, OfflineWritesFlushInOrderWhenServerReturns) {
    auto& c = Client();
    const eb::User me = SignInAnonymously(c);
    // Read before Stop, since the restarted server must listen where the client already looks.
    const int port = server_->port();
    server_->Stop();
    std::vector<int> acked;
    const std::string row = "Leaderboards/Drift-Points/" + me.uid;
    // All three writes go to the same row, so the final score is 3 only if they are sent in the
    // order they were made. The callback copies i because the loop has moved on by the time it
    // runs.
    for (int i = 1; i <= 3; ++i) {
        c.database().GetReference(row).SetValue(Row(me.uid, i), [&, i](const eb::TaskResult<eb::Done>& r) {
            EXPECT_TRUE(r.completed()) << r.error;
            acked.push_back(i);
        });
    }
    const auto msg = c.database().GetReference("Public-Chat/Messages").Push();
    msg.SetValue(Message(me.uid), [&](const eb::TaskResult<eb::Done>& r) {
        EXPECT_TRUE(r.completed()) << r.error;
        acked.push_back(4);
    });
    // The client learns that the server is gone from a failed attempt, not from Stop, so the test
    // has to wait for the flag.
    ASSERT_TRUE(Pump([&] { return c.database().offline(); }));
    // Three row writes and one message. Writes to the same path are kept apart and not merged into
    // the latest, since each has a callback of its own to answer.
    EXPECT_EQ(c.database().pendingWriteCount(), 4u);
    auto offlineRead = Get(c.database().GetReference(row));
    // Only writes wait for the server. A read fails while offline, so a caller has to be ready for
    // an error there.
    EXPECT_TRUE(offlineRead.faulted());

    StartServer(port);  // same port and data file
    ASSERT_TRUE(Pump([&] { return acked.size() == 4; }));
    EXPECT_EQ(acked, (std::vector<int>{1, 2, 3, 4}));
    // The stored score comes from the last of the three writes, and the message after it shows
    // that the queue was emptied to its end.
    EXPECT_EQ(server_->AdminGet(row)["Score"], 3.0);
    EXPECT_TRUE(server_->AdminGet("Public-Chat/Messages/" + msg.key()).is_object());
    EXPECT_FALSE(c.database().offline());
}

TEST_F(BackendService, RestartKeepsEveryAcknowledgedWrite) {
    auto& c = Client();
    const eb::User me = SignInAnonymously(c);
    // A sender may not delete a message, even an own one, so the deletion further down needs admin
    // rights.
    ASSERT_TRUE(server_->AdminSet("Chat-Settings/Chat-Admins/" + me.uid, true));
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) {
        auto ref = c.database().GetReference("Public-Chat/Messages").Push();
        json m = Message(me.uid, "m" + std::to_string(i));
        // Each message gets its own timestamp, so after the restart message 19 can be told from
        // the others by the value ending in 019.
        m["TimeSent"]["Timestamp"] = int64_t(1700000000000) + i;
        ASSERT_TRUE(Await<eb::Done>([&](auto cb) { ref.SetValue(m, cb); }).completed());
        keys.push_back(ref.key());
    }
    ASSERT_TRUE(Set(c, "Public-Chat/Messages/" + keys[5], nullptr).completed());  // admin deletion
    // This is 2 to the power 24 plus 1, which a 32-bit float would round to 16777216. If the score
    // passed through one on its way to or from the file, the two copies of the store would differ.
    ASSERT_TRUE(Set(c, "Leaderboards/Drift-Points/" + me.uid, Row(me.uid, 16777217)).completed());
    const json before = server_->AdminGet("");
    const int port = server_->port();
    server_->Stop();
    StartServer(port);
    // Compares the tree as it stood before the stop with the one read back from the file, so a
    // lost write, a changed number or a deletion that came back would all show.
    EXPECT_EQ(server_->AdminGet(""), before);
    EXPECT_EQ(server_->AdminGet("Public-Chat/Messages/" + keys[19] + "/TimeSent/Timestamp").get<int64_t>(),
              1700000000019);
    EXPECT_TRUE(server_->AdminGet("Public-Chat/Messages/" + keys[5]).is_null());
    // The old session and token still work after the restart.
    EXPECT_TRUE(Set(c, "Leaderboards/Drift-Points/" + me.uid, Row(me.uid, 1)).completed());
}

// ---- bad input ------------------------------------------------------------------------------

TEST_F(BackendService, BadInputGetsClearErrorsAndChangesNothing) {
    const RawUser u = RawAnonymous(server_->url());
    const std::string row = "/db/Leaderboards/Drift-Points/" + u.uid;
    // A valid row is stored first, so a refused request that cleared or replaced it would be
    // noticed; with an empty store a deletion would leave no trace.
    ASSERT_EQ(Raw(server_->url(), "PUT", row, Row(u.uid, 1).dump(), u.idToken).status, 200);
    const json before = server_->AdminGet("");
    struct Case {
        const char* what;
        std::string method, target, body, token;
        int status;
        const char* error;
    };
    // Paths are checked after decoding: %2E%2E is two dots and %23 is a hash sign, and both give
    // invalid_path like their plain forms. The deep value nests 100 arrays, and the oversized one
    // is 300 KiB of text, refused with 413 where the others in the table get 400 or 401.
    const std::vector<Case> cases = {
        {"malformed JSON", "PUT", row, R"({"Score": )", u.idToken, 400, "invalid_value"},
        {"bad key in value", "PUT", row, R"({"Score": 1, "a.b": 2})", u.idToken, 400, "invalid_value"},
        {"deep value", "PUT", row, std::string(100, '[') + std::string(100, ']'), u.idToken, 400, "invalid_value"},
        {"oversized body", "PUT", row, "\"" + std::string(300 * 1024, 'x') + "\"", u.idToken, 413, "too_large"},
        {"dot-dot path", "PUT", "/db/Leaderboards/../Chat-Settings", "1", u.idToken, 400, "invalid_path"},
        {"encoded dot-dot", "PUT", "/db/Leaderboards/%2E%2E/x", "1", u.idToken, 400, "invalid_path"},
        {"empty segment", "GET", "/db/Leaderboards//Drift-Points", "", u.idToken, 400, "invalid_path"},
        {"forbidden key", "GET", "/db/Leaderboards/a%23b", "", u.idToken, 400, "invalid_path"},
        {"bad token", "PUT", row, Row(u.uid, 2).dump(), "not-a-token", 401, "invalid_token"},
        {"bad query", "GET", "/db/Leaderboards/Drift-Points?limitToLast=-1", "", u.idToken, 400, "invalid_query"},
        {"sign-in body not JSON", "POST", "/auth/signin", "email=a", "", 400, "malformed_json"},
        {"bad analytics", "POST", "/analytics", R"({"events":[{"name":"1bad"}]})", "", 400, "invalid_event"},
    };
    for (const auto& c : cases) {
        const auto r = Raw(server_->url(), c.method, c.target, c.body, c.token);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.body.value("error", ""), c.error) << c.what;
        // Callers get a code for programs and a text for people, and neither may be missing.
        EXPECT_FALSE(r.body.value("message", "").empty()) << c.what;
    }
    EXPECT_EQ(server_->AdminGet(""), before);
    // The refused analytics request must not leave a partly accepted event in the list.
    EXPECT_TRUE(server_->analyticsEvents().empty());

    // The client refuses bad paths itself and says why.
    auto& c = Client();
    SignInAnonymously(c);
    auto bad = Get(c.database().GetReference("a/../b"));
    // The failure names the path as the cause, so a mistake in calling code is not taken for a
    // network or permission problem.
    EXPECT_TRUE(bad.faulted());
    EXPECT_NE(bad.error.find("Invalid database path"), std::string::npos);
    auto raw = Await<eb::Done>([&](auto cb) { c.database().GetReference("x").SetRawJsonValue("{oops", cb); });
    EXPECT_TRUE(raw.faulted());
}

// ---- analytics, remote configuration, dependency check --------------------------------------

TEST_F(BackendService, AnalyticsEventsKeepTheirParameterTypes) {
    auto& c = Client();
    const eb::User me = SignInAnonymously(c);
    c.analytics().LogEvent("main_play_bttn");
    // The value cannot be held exactly by a double, so reading it back unchanged proves that
    // integers stay integers all the way.
    c.analytics().LogEvent("score", "points", int64_t(9007199254740993));
    c.analytics().LogEvent("score32", "points", 7);
    // A whole number given as a double must still arrive as a float: 2.0 may not turn into the
    // integer 2.
    c.analytics().LogEvent("ratio", "value", 2.0);
    c.analytics().LogEvent("cross_promo_install", {{"value", std::string("summer promo")}, {"version", std::string("1.0")}});
    c.analytics().LogEvent("bad name");  // dropped here with a warning
    // The list on the server is read only after the flush is answered, so the events logged above
    // have arrived by then.
    ASSERT_TRUE(Await<eb::Done>([&](auto cb) { c.analytics().Flush(cb); }).completed());
    const auto events = server_->analyticsEvents();
    // Six events were logged, and the one with a space in its name is missing. The other five keep
    // the order in which they were logged, which the indexes below depend on.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].name, "main_play_bttn");
    EXPECT_EQ(events[0].uid, me.uid);
    EXPECT_TRUE(events[1].params["points"].is_number_integer());
    EXPECT_EQ(events[1].params["points"].get<int64_t>(), 9007199254740993);
    EXPECT_TRUE(events[2].params["points"].is_number_integer());
    EXPECT_TRUE(events[3].params["value"].is_number_float());
    EXPECT_EQ(events[4].params["value"], "summer promo");

    TempDir local;
    eb::PlatformAnalytics::SetFilePath(local.file("analytics.jsonl"));
    eb::PlatformAnalytics::CustomEvent("cross_promo_install", {{"source", "banner"}, {"campaign", "summer promo"}});
    eb::PlatformAnalytics::Reset();
    std::ifstream in(local.file("analytics.jsonl"));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // The ordered type keeps keys as they stand in the file. The plain json type sorts them, so
    // campaign would come first and the order could not be checked.
    const auto ordered = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(ordered["name"], "cross_promo_install");
    EXPECT_EQ(ordered["data"].begin().key(), "source");  // order as given
}

TEST_F(BackendService, RemoteConfigIsFetchedThenActivated) {
    server_->SetRemoteConfig("show_rate_popup", true);
    server_->SetRemoteConfig("limit", 5);
    auto& c = Client();
    // Three kinds of value are covered: show_rate_popup has a default and a server value, title
    // has only a default, and limit exists only on the server.
    c.remoteConfig().SetDefaults({{"show_rate_popup", false}, {"title", "Hello"}});
    EXPECT_FALSE(c.remoteConfig().GetBool("show_rate_popup"));
    ASSERT_TRUE(Await<eb::Done>([&](auto cb) { c.remoteConfig().Fetch(cb); }).completed());
    EXPECT_FALSE(c.remoteConfig().GetBool("show_rate_popup"));  // fetched, not active yet
    // Activation makes the fetched values current and returns true because there was something
    // new. The last call in this test returns false, since nothing has been fetched in between.
    EXPECT_TRUE(c.remoteConfig().Activate());
    EXPECT_TRUE(c.remoteConfig().GetBool("show_rate_popup"));
    EXPECT_EQ(c.remoteConfig().GetInt("limit"), 5);
    // A key the server does not send keeps its default after activation.
    EXPECT_EQ(c.remoteConfig().GetString("title"), "Hello");
    EXPECT_FALSE(c.remoteConfig().Activate());
}

TEST_F(BackendService, DependencyCheckAnswersAvailableOrWhyNot) {
    // Turns the callback into a return value. If no answer comes before Pump gives up, a
    // default-constructed result is returned, and the check on the status has to judge it.
    auto check = [](eb::Backend& b) {
        std::optional<eb::DependencyResult> result;
        b.CheckDependencies([&](const eb::DependencyResult& r) { result = r; });
        Pump([&] { return result.has_value(); });
        return result.value_or(eb::DependencyResult{});
    };
    EXPECT_EQ(check(Client()).status, eb::DependencyStatus::Available);
    // The scheme is one the client cannot use, so the setup itself is wrong and no waiting would
    // help. Client keeps these options because their URL is not the default one.
    auto bad = ClientOptions("ftp://127.0.0.1:1");
    const auto invalid = check(Client(bad));
    EXPECT_EQ(invalid.status, eb::DependencyStatus::UnavailableInvalid);
    EXPECT_STREQ(invalid.name(), "UnavailableInvalid");
    // Saved before the stop, so the last client points at an address where a server was running
    // and no longer is.
    const int port = server_->port();
    server_->Stop();
    const auto offline = check(Client(ClientOptions("http://127.0.0.1:" + std::to_string(port))));
    // An unreachable server is not a missing dependency: the status stays Available and the reason
    // says what went wrong. Callers must therefore decide by the status and not by whether a
    // reason is present.
    EXPECT_EQ(offline.status, eb::DependencyStatus::Available);
    EXPECT_FALSE(offline.reason.empty());
}

}  // namespace
}  // namespace backend_test

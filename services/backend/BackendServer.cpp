/*
 * Serves accounts, a JSON tree with live listeners, analytics and remote settings over HTTP, all
 * kept in one SQLite file. A request with a body is first judged from its head, then read up to a
 * limit, and only then reaches its handler. Handlers run on many threads and share the users, the
 * tree, the listeners and the database under mutex_; password hashing stays outside it because it
 * is slow. A write is stored first and then passed to the listeners. Start() builds the parts in
 * order of dependence, and Stop() ends the streams before it tears them down.
 */
#include "services/backend/BackendServer.h"

#include <thread>

#include <httplib.h>

#include <sys/socket.h>

#include <charconv>
#include <regex>

#include "engine/backend/DatabasePath.h"
#include "engine/core/Log.h"
#include "services/backend/AccessRules.h"
#include "services/backend/DataStore.h"
#include "services/backend/GuardedHttpServer.h"
#include "services/backend/ListenerHub.h"
#include "services/backend/SqliteDb.h"
#include "services/backend/TokenSigner.h"
#include "services/backend/UserStore.h"

namespace services::backend {

using engine::Log;
using engine::backend::DatabasePath;

namespace {

constexpr int kProtocolVersion = 1;
// The refusal texts below spell out 100, 25 and 1000, so a new limit here needs a new text there.
// kMaxParamText counts bytes: a letter that takes two bytes in UTF-8 counts twice.
constexpr size_t kMaxEvents = 100;
constexpr size_t kMaxParams = 25;
constexpr size_t kMaxParamText = 100;
constexpr size_t kMaxQueryLimit = 1000;

// Returning void lets a handler end with return Fail(...). The body set here also keeps the error
// handler in Routes() from replacing the answer.
void Fail(httplib::Response& res, int status, const char* code, const std::string& message) {
    res.status = status;
    res.set_content(DumpJson(Json{{"error", code}, {"message", message}}), "application/json");
}

void Answer(httplib::Response& res, const Json& body) {
    res.status = 200;
    res.set_content(DumpJson(body), "application/json");
}

// Request bodies of the sign-in calls: a JSON object, or a 400 answer.
std::optional<Json> BodyObject(const httplib::Request& req, httplib::Response& res) {
    // With exceptions off, bad JSON comes back as a discarded value, so a malformed body ends in
    // 400 and not in the 500 that bind() gives for a throw.
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        Fail(res, 400, "malformed_json", "The request body is not a JSON object.");
        return std::nullopt;
    }
    return body;
}

// False means the field is unusable. A missing or null field leaves an empty text and passes only
// if it is not required; an empty text that was sent passes either way, so callers that need
// content test for it. The limit counts bytes, not characters.
bool TextField(const Json& body, const char* key, size_t maxBytes, std::string* out, bool required = true) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        out->clear();
        return !required;
    }
    if (!it->is_string() || it->get_ref<const std::string&>().size() > maxBytes) return false;
    *out = it->get<std::string>();
    return engine::backend::IsValidUtf8(*out);
}

bool IsEventName(const std::string& s) {
    static const std::regex re("[A-Za-z][A-Za-z0-9_]{0,39}");
    return std::regex_match(s, re);
}

bool IsAbsoluteHttpUrl(const std::string& s) {
    static const std::regex re(R"(https?://[^\s/?#]+([/?#][^\s]*)?)", std::regex::icase);
    return std::regex_match(s, re);
}

}  // namespace

struct BackendServer::Caller {
    std::optional<std::string> uid;
};

BackendServer::BackendServer(BackendServerOptions options) : options_(std::move(options)) {}

BackendServer::~BackendServer() { Stop(); }

int64_t BackendServer::Now() const {
    if (options_.clock) return options_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string BackendServer::url() const { return "http://" + options_.bindAddress + ":" + std::to_string(port_); }

bool BackendServer::Start() {
    if (running_) return true;
    // A stream ends as soon as it sees this set, so a restart after Stop() must clear it.
    stopping_ = false;
    db_ = std::make_unique<SqliteDb>();
    std::string error;
    if (!db_->Open(options_.dataFile, options_.fullSync, &error)) {
        Log::Error("[BackendServer] cannot open the data file: " + error);
        return false;
    }
    store_ = std::make_unique<DataStore>(*db_);
    users_ = std::make_unique<UserStore>(*db_);
    if (!store_->Load(&error) || !users_->Init() ||
        !db_->Exec("CREATE TABLE IF NOT EXISTS analytics (id INTEGER PRIMARY KEY, uid TEXT NOT NULL, name TEXT NOT NULL,"
                   " params TEXT NOT NULL, received INTEGER NOT NULL);"
                   "CREATE TABLE IF NOT EXISTS remote_config (name TEXT PRIMARY KEY, value TEXT NOT NULL);")) {
        Log::Error("[BackendServer] cannot prepare the data file: " + error);
        return false;
    }
    // A configured secret wins; otherwise it comes from users_, which is why this follows
    // users_->Init().
    signer_ = std::make_unique<TokenSigner>(options_.tokenSecret.empty() ? users_->LoadOrCreateSecret()
                                                                         : options_.tokenSecret);
    hub_ = std::make_unique<ListenerHub>();

    // An open listener holds a worker thread for as long as its stream lasts. With 50 listeners
    // and 8 request threads the pool has 58, so a full set of listeners still leaves 8 for
    // ordinary calls.
    const size_t threads = options_.maxListeners + options_.requestThreads;
    http_ = std::make_unique<GuardedHttpServer>(options_.requestDeadline, options_.maxConnectionsPerAddress, threads);
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_payload_max_length(options_.maxBodyBytes);
    // Bodies are judged from the head, before a byte of them is read: a caller without a valid
    // token may send only small ones, and to the calls that take them.
    http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return RefuseBodyEarly(req, res) ? httplib::Server::HandlerResponse::Handled
                                         : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that sent Expect: 100-continue holds its body back until it hears this verdict; 100
    // tells it to go on, and a refusal can spare the upload.
    http_->set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        return RefuseBodyEarly(req, res) ? res.status : 100;
    });
    http_->set_read_timeout(2, 0);
    http_->set_keep_alive_timeout(1);
    // The library listens with a backlog of 5, which drops connections when many clients
    // arrive at once: keep the listening socket and widen its queue after binding.
    int listenSocket = -1;
    // Runs inside the bind call below, while listenSocket is still in scope. Own options replace
    // the library's defaults, so address reuse is asked for here; it lets a restarted server bind
    // while old connections linger.
    http_->set_socket_options([&listenSocket](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        listenSocket = sock;
    });
    Routes();
    // Port 0 takes any free port. Both ways of binding report failure as -1, so one test below
    // covers them.
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.bindAddress);
    } else {
        port_ = http_->bind_to_port(options_.bindAddress, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        Log::Error("[BackendServer] cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.port));
        http_.reset();
        return false;
    }
    if (listenSocket >= 0) ::listen(listenSocket, 1024);
    running_ = true;
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // stop() does nothing until the listener runs: a Stop() that came first would leave the
    // thread blocked in accept for ever.
    while (!http_->is_running()) std::this_thread::yield();
    Log::Info("[BackendServer] serving on " + url());
    return true;
}

void BackendServer::Stop() {
    if (!running_) return;
    // The order matters. stopping_ is set before CloseAll() so that a woken stream sees it and
    // ends; the join then waits for the workers. mutex_ must not be held during that wait, because
    // each ending stream takes it to remove its subscription.
    stopping_ = true;
    if (hub_) hub_->CloseAll();
    http_->stop();
    if (thread_.joinable()) thread_.join();
    running_ = false;
    http_.reset();
    std::lock_guard lock(mutex_);
    // Operator calls may come from other threads; under the lock they find either whole objects or
    // null. db_ goes last because store_ and users_ were built on it.
    hub_.reset();
    store_.reset();
    users_.reset();
    db_.reset();
    Log::Info("[BackendServer] stopped");
}

// Three outcomes: no value when the token was refused and res holds the 401, a Caller without uid
// when no token came, and a Caller with uid. A bad token is not taken for an anonymous visit.
// Handlers return at once on no value and decide themselves whether a missing uid matters.
std::optional<BackendServer::Caller> BackendServer::Authenticate(const httplib::Request& req,
                                                                 httplib::Response& res) {
    Caller caller;
    if (!req.has_header("Authorization")) return caller;
    const std::string header = req.get_header_value("Authorization");
    static constexpr std::string_view kBearer = "Bearer ";
    if (header.compare(0, kBearer.size(), kBearer) != 0) {
        Fail(res, 401, "invalid_token", "The authorization header is not a bearer token.");
        return std::nullopt;
    }
    std::string uid;
    switch (signer_->Verify(header.substr(kBearer.size()), Now(), &uid)) {
        case TokenCheck::Ok:
            caller.uid = uid;
            return caller;
        case TokenCheck::Expired:
            Fail(res, 401, "token_expired", "The sign-in token has expired.");
            return std::nullopt;
        default:
            Fail(res, 401, "invalid_token", "The sign-in token is not valid.");
            return std::nullopt;
    }
}

void BackendServer::Routes() {
    auto bind = [this](void (BackendServer::*fn)(const httplib::Request&, httplib::Response&)) {
        return [this, fn](const httplib::Request& req, httplib::Response& res) {
            try {
                (this->*fn)(req, res);
            } catch (const std::exception& e) {
                Log::Error(std::string("[BackendServer] request failed: ") + e.what());
                Fail(res, 500, "internal", "The server could not handle the request.");
            }
        };
    };
    // Calls with a body read it themselves, so every body is bounded however it is sent
    // (with a length, chunked, compressed).
    auto bindBody = [this, bind](void (BackendServer::*fn)(const httplib::Request&, httplib::Response&)) {
        return [this, handler = bind(fn)](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
            const size_t limit = BodyLimit(req);
            std::string body;
            bool tooLarge = false;
            const bool read = reader([&](const char* data, size_t length) {
                // Tested before the append, so the body never outgrows the limit: with 900 bytes
                // held and a limit of 1000, a piece of 200 stops the read.
                if (body.size() + length > limit) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
            if (tooLarge || !read) {
                // Part of the body may still be on its way. On a connection kept open it would be
                // taken for the start of the next request.
                GuardedHttpServer::CloseAfterAnswer(res);
                if (tooLarge) return Fail(res, 413, "too_large", "The request body is too large.");
                return Fail(res, 400, "bad_request", "The request body could not be read.");
            }
            // The library leaves req.body empty when a reader is used, so the handler gets a copy
            // with the body put in.
            httplib::Request whole = req;
            whole.body = std::move(body);
            handler(whole, res);
        };
    };
    http_->Get("/health", [](const httplib::Request&, httplib::Response& res) {
        Answer(res, Json{{"status", "ok"}, {"protocol", kProtocolVersion}});
    });
    http_->Post("/auth/anonymous", bindBody(&BackendServer::HandleAnonymous));
    http_->Post("/auth/signup", bindBody(&BackendServer::HandleSignUp));
    http_->Post("/auth/signin", bindBody(&BackendServer::HandleSignIn));
    http_->Post("/auth/link", bindBody(&BackendServer::HandleLink));
    http_->Post("/auth/refresh", bindBody(&BackendServer::HandleRefresh));
    http_->Post("/auth/profile", bindBody(&BackendServer::HandleProfile));
    http_->Post("/auth/signout", bindBody(&BackendServer::HandleSignOut));
    http_->Get("/auth/user", bind(&BackendServer::HandleUser));
    http_->Get(R"(/db/(.*))", bind(&BackendServer::HandleGet));
    http_->Put(R"(/db/(.*))", bindBody(&BackendServer::HandlePut));
    http_->Get(R"(/listen/(.*))", bind(&BackendServer::HandleListen));
    http_->Post("/analytics", bindBody(&BackendServer::HandleAnalytics));
    http_->Get("/config", bind(&BackendServer::HandleConfig));
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Only answers without a body are filled in, such as the library's own 404 for an unknown
        // path; what Fail() wrote stays.
        if (res.body.empty()) {
            const char* code = res.status == 413 ? "too_large" : (res.status == 404 ? "not_found" : "bad_request");
            Fail(res, res.status, code, res.status == 413 ? "The request body is too large." : "Request refused.");
        }
    });
}

// ---- bodies --------------------------------------------------------------------------------

namespace {
// Calls that take a body; `tokenOnly` ones take it only from a caller with a valid token.
struct BodyRoute {
    const char* method;
    const char* path;  // a trailing '*' matches any rest
    bool tokenOnly;
};
// Each call registered through bindBody() needs a row here: RefuseBodyEarly() answers a body for
// an unlisted call with 404 before its handler runs. Rows with tokenOnly set turn the body away
// when no token comes along.
const BodyRoute kBodyRoutes[] = {
    {"POST", "/auth/anonymous", false}, {"POST", "/auth/signup", false},  {"POST", "/auth/signin", false},
    {"POST", "/auth/refresh", false},   {"POST", "/auth/signout", false}, {"POST", "/analytics", false},
    {"POST", "/auth/link", true},       {"POST", "/auth/profile", true},  {"PUT", "/db/*", true},
};

const BodyRoute* BodyRouteOf(const httplib::Request& req) {
    for (const auto& r : kBodyRoutes) {
        const std::string_view path = r.path;
        const bool match = path.back() == '*' ? req.path.compare(0, path.size() - 1, path.substr(0, path.size() - 1)) == 0
                                              : req.path == path;
        if (match && req.method == r.method) return &r;
    }
    return nullptr;
}
}  // namespace

// Only measures and gives no answer: a missing, bad or expired token simply means the small limit.
// The smaller of the two options is taken, so the limit without a token cannot exceed
// maxBodyBytes.
size_t BackendServer::BodyLimit(const httplib::Request& req) const {
    static constexpr std::string_view kBearer = "Bearer ";
    const std::string header = req.get_header_value("Authorization");
    std::string uid;
    const bool signedIn = header.compare(0, kBearer.size(), kBearer) == 0 &&
                          signer_->Verify(header.substr(kBearer.size()), Now(), &uid) == TokenCheck::Ok;
    return signedIn ? options_.maxBodyBytes : std::min(options_.maxBodyBytes, options_.maxUnauthenticatedBodyBytes);
}

// True (with the answer in `res`) when the request's body is refused from its head alone.
bool BackendServer::RefuseBodyEarly(const httplib::Request& req, httplib::Response& res) {
    const bool chunked = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
    uint64_t length = 0;
    if (req.has_header("Content-Length")) {
        const std::string text = req.get_header_value("Content-Length");
        // The whole text must be a number that fits: "12x" stops early, "-1" and an empty text do
        // not parse, and too many digits report overflow.
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (ec != std::errc() || p != text.data() + text.size()) {
            GuardedHttpServer::CloseAfterAnswer(res);
            Fail(res, 400, "bad_request", "The body length is not a number.");
            return true;
        }
    }
    // No body at all: the request goes on, even to a POST. /auth/anonymous reads none, and a
    // handler that calls BodyObject() gets its 400 there.
    if (!chunked && length == 0) return false;
    auto refuse = [&](int status, const char* code, const std::string& message) {
        GuardedHttpServer::CloseAfterAnswer(res);
        Fail(res, status, code, message);
        return true;
    };
    const BodyRoute* route = BodyRouteOf(req);
    if (!route) {
        if (req.method == "GET" || req.method == "HEAD") return false;  // a body there is never read
        return refuse(404, "not_found", "No such call takes a body.");
    }
    if (req.is_multipart_form_data()) return refuse(415, "unsupported_body", "Bodies are JSON, not form data.");
    if (req.has_header("Authorization")) {
        httplib::Response probe;
        // The token is judged before the body, even on calls that work without one: a refresh
        // request that still carries an expired token gets 401, so it must be sent without the
        // header.
        if (!Authenticate(req, probe)) {
            // The assignment replaces the whole answer, so the connection can be marked for
            // closing only afterwards.
            res = probe;
            GuardedHttpServer::CloseAfterAnswer(res);
            return true;
        }
    } else if (route->tokenOnly) {
        return refuse(401, "not_signed_in", "This call takes a body only from a signed-in user.");
    }
    const size_t limit = BodyLimit(req);
    // A chunked body without a length counts as 0 here and passes; bindBody() measures it as it
    // arrives.
    if (length > limit) return refuse(413, "too_large", "The request body is too large.");
    return false;
}

// ---- sign-in -------------------------------------------------------------------------------

void BackendServer::AnswerSession(httplib::Response& res, const std::string& uid, const std::string& refreshToken) {
    // Shared by the calls that open, renew or change a session. It takes mutex_ itself, so callers
    // must have let go of it. The user is read afresh, which shows a profile just changed. The
    // refresh token is only echoed; the id token is new and, issued at 1000 with a lifetime of
    // 3600, expires at 4600.
    const int64_t now = Now();
    std::optional<UserRecord> user;
    {
        std::lock_guard lock(mutex_);
        user = users_->Find(uid);
    }
    if (!user) return Fail(res, 401, "user_not_found", "The user does not exist.");
    Answer(res, Json{{"uid", user->uid},
                     {"displayName", user->displayName},
                     {"photoUrl", user->photoUrl},
                     {"email", user->email},
                     {"idToken", signer_->Issue(uid, now, now + options_.tokenLifetimeSeconds)},
                     {"refreshToken", refreshToken},
                     {"expiresIn", options_.tokenLifetimeSeconds}});
}

// Anonymous accounts cost nothing to ask for: a sliding minute per remote address bounds them.
bool BackendServer::SignUpAllowed(const std::string& address) {
    if (options_.anonymousSignUpsPerMinute == 0) return true;
    const int64_t now = Now();
    // A mutex of its own: counting addresses need not wait for the database.
    std::lock_guard lock(signUpMutex_);
    // The map grows by one entry for each new address; past 10000 a sweep drops those whose newest
    // sign-up, back(), is at least a minute old.
    if (signUps_.size() > 10000) {  // forget addresses quiet for a minute
        for (auto it = signUps_.begin(); it != signUps_.end();)
            it = it->second.empty() || now - it->second.back() >= 60 ? signUps_.erase(it) : std::next(it);
    }
    auto& times = signUps_[address];
    while (!times.empty() && now - times.front() >= 60) times.pop_front();
    // With a limit of 3 and sign-ups at seconds 0, 10 and 50, a try at 55 is refused, while at 60
    // the first has dropped out and the try passes. Refused tries are not recorded, so they do not
    // lengthen the wait.
    if (times.size() >= options_.anonymousSignUpsPerMinute) return false;
    times.push_back(now);
    return true;
}

void BackendServer::HandleAnonymous(const httplib::Request& req, httplib::Response& res) {
    if (!SignUpAllowed(req.remote_addr)) {
        Log::Warning("[BackendServer] anonymous sign-up refused for " + req.remote_addr + ": more than " +
                     std::to_string(options_.anonymousSignUpsPerMinute) + " this minute");
        res.set_header("Retry-After", "60");
        return Fail(res, 429, "too_many_requests", "Too many new accounts from this address; try again later.");
    }
    std::string uid, refresh;
    {
        std::lock_guard lock(mutex_);
        uid = users_->CreateAnonymous(Now()).uid;
        refresh = users_->IssueRefreshToken(uid, Now());
    }
    AnswerSession(res, uid, refresh);
}

namespace {
struct EmailLogin {
    std::string email, password;
};
std::optional<EmailLogin> ReadLogin(const httplib::Request& req, httplib::Response& res) {
    auto body = BodyObject(req, res);
    if (!body) return std::nullopt;
    EmailLogin login;
    if (!TextField(*body, "email", 254, &login.email) || !TextField(*body, "password", 128, &login.password)) {
        Fail(res, 400, "invalid_argument", "An e-mail and a password are needed.");
        return std::nullopt;
    }
    login.email = NormalizeEmail(login.email);
    if (!IsPlausibleEmail(login.email)) {
        Fail(res, 400, "invalid_email", "The e-mail address is badly formatted.");
        return std::nullopt;
    }
    if (login.password.size() < 6) {
        Fail(res, 400, "weak_password", "The password must be at least 6 characters long.");
        return std::nullopt;
    }
    return login;
}
}  // namespace

void BackendServer::HandleSignUp(const httplib::Request& req, httplib::Response& res) {
    auto login = ReadLogin(req, res);
    if (!login) return;
    // Hashing is slow on purpose, with its cost set by the options; under mutex_ it would hold up
    // other requests.
    const std::string hash = HashPassword(login->password, options_.passwordCost);
    UserRecord user;
    std::string refresh;
    {
        std::lock_guard lock(mutex_);
        // CreateEmail() decides under the lock whether the address is free, so two sign-ups for
        // one address are taken one after the other.
        if (users_->CreateEmail(login->email, hash, Now(), &user) != AccountResult::Ok)
            return Fail(res, 400, "email_exists", "The e-mail address is already in use by another account.");
        refresh = users_->IssueRefreshToken(user.uid, Now());
    }
    AnswerSession(res, user.uid, refresh);
}

void BackendServer::HandleSignIn(const httplib::Request& req, httplib::Response& res) {
    auto login = ReadLogin(req, res);
    if (!login) return;
    // The uid and the password hash. They are copied out so that the slow check runs without the
    // lock, which is why this call locks twice.
    std::optional<std::pair<std::string, std::string>> cred;
    {
        std::lock_guard lock(mutex_);
        cred = users_->FindCredential(login->email);
    }
    // An unknown address and a wrong password share one answer, so it does not tell whether the
    // account exists.
    if (!cred || !VerifyPassword(login->password, cred->second))
        return Fail(res, 400, "invalid_login", "The e-mail address or the password is wrong.");
    std::string refresh;
    {
        std::lock_guard lock(mutex_);
        refresh = users_->IssueRefreshToken(cred->first, Now());
    }
    AnswerSession(res, cred->first, refresh);
}

void BackendServer::HandleLink(const httplib::Request& req, httplib::Response& res) {
    auto caller = Authenticate(req, res);
    if (!caller) return;
    if (!caller->uid) return Fail(res, 401, "not_signed_in", "Linking needs a signed-in user.");
    auto login = ReadLogin(req, res);
    if (!login) return;
    const std::string hash = HashPassword(login->password, options_.passwordCost);
    AccountResult result;
    {
        std::lock_guard lock(mutex_);
        // Adds the e-mail login to the user who is signed in: the uid stays, and with it the data
        // stored under that uid.
        result = users_->LinkEmail(*caller->uid, login->email, hash);
    }
    switch (result) {
        case AccountResult::Ok:
            break;
        case AccountResult::CredentialInUse:
            return Fail(res, 400, "credential_in_use",
                        "This credential is already associated with a different user account.");
        case AccountResult::AlreadyLinked:
            return Fail(res, 400, "provider_already_linked", "The user already has an e-mail credential.");
        default:
            return Fail(res, 401, "user_not_found", "The user does not exist.");
    }
    // ReadLogin() returns only the login, so the body, known by now to be an object, is parsed
    // again. The refresh token is optional; without it the answer carries an empty one.
    auto body = Json::parse(req.body, nullptr, false);
    std::string refresh;
    TextField(body, "refreshToken", 256, &refresh, false);
    AnswerSession(res, *caller->uid, refresh);
}

void BackendServer::HandleRefresh(const httplib::Request& req, httplib::Response& res) {
    auto body = BodyObject(req, res);
    if (!body) return;
    std::string refresh;
    if (!TextField(*body, "refreshToken", 256, &refresh))
        return Fail(res, 400, "invalid_argument", "A refresh token is needed.");
    std::optional<std::string> uid;
    {
        std::lock_guard lock(mutex_);
        uid = users_->UidForRefreshToken(refresh);
    }
    if (!uid) return Fail(res, 401, "invalid_refresh_token", "The session is no longer valid.");
    // The same refresh token goes back to the client; only the id token is new.
    AnswerSession(res, *uid, refresh);
}

void BackendServer::HandleProfile(const httplib::Request& req, httplib::Response& res) {
    auto caller = Authenticate(req, res);
    if (!caller) return;
    if (!caller->uid) return Fail(res, 401, "not_signed_in", "Updating a profile needs a signed-in user.");
    auto body = BodyObject(req, res);
    if (!body) return;
    std::string name, photo, refresh;
    // A field left out arrives at UpdateProfile() as an empty text, just as if the client had sent
    // one.
    if (!TextField(*body, "displayName", 256, &name, false) || !TextField(*body, "photoUrl", 2048, &photo, false))
        return Fail(res, 400, "invalid_argument", "The display name or photo address is not valid.");
    if (!photo.empty() && !IsAbsoluteHttpUrl(photo))
        return Fail(res, 400, "invalid_argument", "The photo address must be an absolute http(s) address.");
    TextField(*body, "refreshToken", 256, &refresh, false);
    bool ok;
    {
        std::lock_guard lock(mutex_);
        ok = users_->UpdateProfile(*caller->uid, name, photo);
    }
    if (!ok) return Fail(res, 401, "user_not_found", "The user does not exist.");
    AnswerSession(res, *caller->uid, refresh);
}

void BackendServer::HandleSignOut(const httplib::Request& req, httplib::Response& res) {
    auto body = BodyObject(req, res);
    if (!body) return;
    std::string refresh;
    if (TextField(*body, "refreshToken", 256, &refresh) && !refresh.empty()) {
        std::lock_guard lock(mutex_);
        users_->RevokeRefreshToken(refresh);
    }
    Answer(res, Json{{"ok", true}});
}

void BackendServer::HandleUser(const httplib::Request& req, httplib::Response& res) {
    auto caller = Authenticate(req, res);
    if (!caller) return;
    if (!caller->uid) return Fail(res, 401, "not_signed_in", "No signed-in user.");
    std::optional<UserRecord> user;
    {
        std::lock_guard lock(mutex_);
        user = users_->Find(*caller->uid);
    }
    if (!user) return Fail(res, 401, "user_not_found", "The user does not exist.");
    Answer(res, Json{{"uid", user->uid}, {"displayName", user->displayName}, {"photoUrl", user->photoUrl},
                     {"email", user->email}});
}

// ---- database ------------------------------------------------------------------------------

bool BackendServer::ParseQuery(const httplib::Request& req, httplib::Response& res, QuerySpec* query) {
    if (req.has_param("orderBy")) {
        query->orderByChild = req.get_param_value("orderBy");
        if (!DatabasePath::IsValidKey(query->orderByChild)) {
            Fail(res, 400, "invalid_query", "orderBy must name one child key.");
            return false;
        }
    }
    if (req.has_param("limitToLast")) {
        const std::string text = req.get_param_value("limitToLast");
        size_t limit = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), limit);
        // "5x", "0" and "1001" are refused; "1000" is the largest that passes.
        if (ec != std::errc() || p != text.data() + text.size() || limit == 0 || limit > kMaxQueryLimit) {
            Fail(res, 400, "invalid_query", "limitToLast must be a whole number from 1 to 1000.");
            return false;
        }
        query->limitToLast = limit;
        // The last entries need an order to be last in, so a limit alone goes by key.
        if (query->orderByChild.empty()) query->orderByChild = "$key";
    }
    return true;
}

namespace {
std::optional<Keys> PathOf(const httplib::Request& req, httplib::Response& res) {
    std::string why;
    auto keys = DatabasePath::Parse(req.matches[1].str(), &why);
    if (!keys) Fail(res, 400, "invalid_path", "Bad database path: " + why + ".");
    return keys;
}
}  // namespace

void BackendServer::HandleGet(const httplib::Request& req, httplib::Response& res) {
    auto keys = PathOf(req, res);
    if (!keys) return;
    auto caller = Authenticate(req, res);
    if (!caller) return;
    QuerySpec query;
    if (!ParseQuery(req, res, &query)) return;
    Json payload;
    {
        // The permission check and the snapshot share one lock, because the rules read the same
        // tree; no write can come between them. The answer is turned into text after the lock is
        // released.
        std::lock_guard lock(mutex_);
        if (!AccessRules::CanRead(caller->uid, *keys, store_->tree()))
            return Fail(res, 403, "permission_denied", "Permission denied.");
        payload = SnapshotPayload(*keys, query, store_->tree());
    }
    Answer(res, payload);
}

void BackendServer::HandlePut(const httplib::Request& req, httplib::Response& res) {
    auto keys = PathOf(req, res);
    if (!keys) return;
    auto caller = Authenticate(req, res);
    if (!caller) return;
    std::string why;
    auto value = ParseValue(req.body, &why);
    if (!value) return Fail(res, 400, "invalid_value", "Bad value: " + why + ".");
    // Held to the end, since the rules look at the tree as it is. Of two chat messages sent to the
    // same new key, the second finds the first one stored and is denied. It also keeps the
    // listeners' events in the order of the writes.
    std::lock_guard lock(mutex_);
    if (!AccessRules::CanWrite(caller->uid, *keys, *value, store_->tree()))
        return Fail(res, 403, "permission_denied", "Permission denied.");
    // Listeners hear of a write only after it has been stored, so a failed one is not announced.
    if (!store_->Set(*keys, *value)) return Fail(res, 500, "write_failed", "The write could not be stored.");
    hub_->OnWrite(*keys, store_->tree());
    Answer(res, Json{{"ok", true}});
}

void BackendServer::HandleListen(const httplib::Request& req, httplib::Response& res) {
    auto keys = PathOf(req, res);
    if (!keys) return;
    auto caller = Authenticate(req, res);
    if (!caller) return;
    ListenSpec spec;
    spec.keys = *keys;
    const std::string kind = req.has_param("kind") ? req.get_param_value("kind") : "value";
    if (kind == "child") spec.kind = ListenKind::ChildAdded;
    else if (kind != "value") return Fail(res, 400, "invalid_query", "kind must be value or child.");
    if (!ParseQuery(req, res, &spec.query)) return;
    if (spec.kind == ListenKind::ChildAdded && spec.query.active())
        return Fail(res, 400, "invalid_query", "Child listeners take no query.");
    std::shared_ptr<Subscription> sub;
    {
        std::lock_guard lock(mutex_);
        if (!AccessRules::CanRead(caller->uid, *keys, store_->tree()))
            return Fail(res, 403, "permission_denied", "Permission denied.");
        // Counted and added under one lock, so two callers cannot both take the last place. The
        // limit also keeps the streams within the threads that Start() set aside for them.
        if (hub_->size() >= options_.maxListeners)
            return Fail(res, 503, "too_many_listeners", "The server has no room for another listener.");
        sub = hub_->Add(std::move(spec), store_->tree());
    }
    const auto heartbeat = options_.heartbeat;
    res.set_header("Cache-Control", "no-cache");
    // The library calls the first function again and again on the worker thread while it returns
    // true. Each round waits with the heartbeat as its limit, then sends what has gathered. The
    // captured sub keeps the subscription alive for the stream.
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, sub, heartbeat](size_t, httplib::DataSink& sink) {
            std::string frames;
            bool closed = false;
            sub->Wait(heartbeat, &frames, &closed);
            if (stopping_) return false;
            // A line that starts with a colon is a comment in an event stream, so readers skip it.
            if (frames.empty()) frames = ": ping\n\n";  // also finds readers that went away
            if (!sink.write(frames.data(), frames.size())) return false;
            if (closed) sink.done();
            return true;
        },
        [this, sub](bool) {
            // Runs when the stream ends, for whatever reason, and gives the listener's place back;
            // without it hub_->size() would creep up to the limit and new listeners would get 503.
            std::lock_guard lock(mutex_);
            if (hub_) hub_->Remove(sub);
        });
}

// ---- analytics and remote configuration ----------------------------------------------------

void BackendServer::HandleAnalytics(const httplib::Request& req, httplib::Response& res) {
    // A token is optional here: events from a caller without one are stored with an empty uid.
    auto caller = Authenticate(req, res);
    if (!caller) return;
    auto body = BodyObject(req, res);
    if (!body) return;
    auto events = body->find("events");
    if (events == body->end() || !events->is_array() || events->empty() || events->size() > kMaxEvents)
        return Fail(res, 400, "invalid_events", "events must be a list of 1 to 100 events.");
    // The whole list is checked before the first row is written, so one bad event refuses the
    // batch.
    for (const auto& e : *events) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            !IsEventName(e["name"].get<std::string>()))
            return Fail(res, 400, "invalid_event", "An event needs a name of letters, digits and '_'.");
        auto params = e.find("params");
        if (params == e.end()) continue;
        if (!params->is_object() || params->size() > kMaxParams)
            return Fail(res, 400, "invalid_event", "params must be an object of at most 25 values.");
        for (auto it = params->begin(); it != params->end(); ++it) {
            const bool text = it->is_string() && it->get_ref<const std::string&>().size() <= kMaxParamText;
            if (!IsEventName(it.key()) || !(text || it->is_number()))
                return Fail(res, 400, "invalid_event", "Parameter " + std::string(IsEventName(it.key()) ? it.key() : "?") +
                                                           " must be a text, an integer or a number.");
        }
    }
    std::lock_guard lock(mutex_);
    if (!db_->Begin()) return Fail(res, 500, "write_failed", "The events could not be stored.");
    SqliteStatement insert(db_->handle(), "INSERT INTO analytics (uid, name, params, received) VALUES (?1, ?2, ?3, ?4)");
    bool ok = true;
    for (const auto& e : *events) {
        insert.Bind(1, caller->uid.value_or("")).Bind(2, e["name"].get<std::string>());
        insert.Bind(3, DumpJson(e.value("params", Json::object()))).Bind(4, Now());
        // After the first failure the && skips the remaining inserts, and the rollback below
        // removes the rows already added.
        ok = ok && insert.Run();
        insert.Reset();
    }
    if (!ok || !db_->Commit()) {
        db_->Rollback();
        return Fail(res, 500, "write_failed", "The events could not be stored.");
    }
    Answer(res, Json{{"ok", true}, {"stored", events->size()}});
}

void BackendServer::HandleConfig(const httplib::Request&, httplib::Response& res) {
    Json values = Json::object();
    {
        std::lock_guard lock(mutex_);
        // Values are kept as JSON text, so the number 5 and the text "5" come back as what they
        // were. No token is asked for.
        SqliteStatement q(db_->handle(), "SELECT name, value FROM remote_config");
        while (q.Step()) values[q.Text(0)] = Json::parse(q.Text(1), nullptr, false);
    }
    Answer(res, Json{{"values", values}});
}

// ---- operator actions ----------------------------------------------------------------------

bool BackendServer::AdminSet(const std::string& path, const Json& value) {
    // Skips AccessRules but takes the same way as HandlePut(), store first and then hub, so
    // listeners hear of it.
    auto keys = DatabasePath::Parse(path);
    if (!keys) return false;
    auto normalized = NormalizeValue(value, nullptr);
    if (!normalized) return false;
    std::lock_guard lock(mutex_);
    if (!store_ || !store_->Set(*keys, *normalized)) return false;
    hub_->OnWrite(*keys, store_->tree());
    return true;
}

Json BackendServer::AdminGet(const std::string& path) {
    auto keys = DatabasePath::Parse(path);
    std::lock_guard lock(mutex_);
    // A bad path, a stopped server and an absent node all give null.
    if (!keys || !store_) return nullptr;
    return store_->tree().Get(*keys);
}

void BackendServer::SetRemoteConfig(const std::string& name, const Json& value) {
    std::lock_guard lock(mutex_);
    // Only single values are kept; an object or a list is ignored without a report. A second value
    // for a name replaces the first, and clients see it at their next /config call.
    if (!db_ || value.is_structured()) return;
    SqliteStatement(db_->handle(), "INSERT OR REPLACE INTO remote_config (name, value) VALUES (?1, ?2)")
        .Bind(1, name)
        .Bind(2, DumpJson(value))
        .Run();
}

std::vector<AnalyticsRecord> BackendServer::analyticsEvents() {
    std::vector<AnalyticsRecord> out;
    std::lock_guard lock(mutex_);
    if (!db_) return out;
    SqliteStatement q(db_->handle(), "SELECT uid, name, params FROM analytics ORDER BY id");
    while (q.Step()) out.push_back({q.Text(0), q.Text(1), Json::parse(q.Text(2), nullptr, false)});
    return out;
}

size_t BackendServer::listenerCount() const {
    std::lock_guard lock(mutex_);
    return hub_ ? hub_->size() : 0;
}

}  // namespace services::backend

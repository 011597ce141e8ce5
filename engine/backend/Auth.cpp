/*
 * Holds one session and turns the public calls into requests on the worker. Sign-in, link and
 * profile calls build a JSON body and go through SignInRequest; its answer, like that of a token
 * refresh, is taken over by ApplySession, which swaps the session, stores it and tells listeners
 * when the user is a different one. AccessToken hands out the held id token or fetches a new one.
 * mutex_ guards the session and is released before network calls, while refreshMutex_ stays held
 * across a refresh and is taken first.
 */
#include "engine/backend/Auth.h"

#include <nlohmann/json.hpp>

#include "engine/backend/BackendCore.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerPrefs.h"

namespace engine::backend {

using nlohmann::json;

namespace {
// Tokens are renewed this long before they expire, so one does not run out on its way to the
// server. A token with a lifetime of 3600 seconds is reused for 3540.
constexpr auto kRefreshMargin = std::chrono::seconds(60);

// A missing key and a value that is not a string both give empty text, so callers need only one
// check.
std::string Text(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

// Restores the kept user without contacting the server. No listener is notified of this, so code
// that starts up reads currentUser() itself.
Auth::Auth(std::shared_ptr<BackendCore> core) : core_(std::move(core)) {
    if (!core_->options().persistLocalState) return;
    const std::string kept = PlayerPrefs::GetString(core_->options().sessionKey);
    if (kept.empty()) return;
    // With exceptions off, broken text gives a discarded value, which fails the is_object() check
    // below.
    const json j = json::parse(kept, nullptr, false);
    if (!j.is_object() || Text(j, "uid").empty() || Text(j, "refreshToken").empty()) {
        Log::Warning("[Backend] the kept sign-in could not be read and was dropped");
        PlayerPrefs::DeleteKey(core_->options().sessionKey);
        return;
    }
    Session s;
    s.user = User{Text(j, "uid"), Text(j, "displayName"), Text(j, "photoUrl"), Text(j, "email")};
    s.refreshToken = Text(j, "refreshToken");
    // No id token is kept, so the restored session counts as expired and the first AccessToken
    // call refreshes it.
    s.expires = std::chrono::steady_clock::time_point::min();
    session_ = std::move(s);
}

Auth::~Auth() = default;

Credential Auth::EmailCredential(std::string email, std::string password) {
    return Credential{"password", std::move(email), std::move(password)};
}

// Returns a copy, so the caller can use it after the session changes.
std::optional<User> Auth::currentUser() const {
    std::lock_guard lock(mutex_);
    if (!session_) return std::nullopt;
    return session_->user;
}

// The id token and its expiry are left out; the refresh token is enough to get new ones in the
// next run.
void Auth::Persist(const Session& s) {
    if (!core_->options().persistLocalState) return;
    const json j{{"uid", s.user.uid},
                 {"displayName", s.user.displayName},
                 {"photoUrl", s.user.photoUrl},
                 {"email", s.user.email},
                 {"refreshToken", s.refreshToken}};
    // The default dump() throws on invalid UTF-8; here bad bytes in a name are replaced.
    PlayerPrefs::SetString(core_->options().sessionKey, j.dump(-1, ' ', false, json::error_handler_t::replace));
}

bool Auth::ApplySession(const std::string& body, std::string* error) {
    const json j = json::parse(body, nullptr, false);
    Session s;
    if (j.is_object()) {
        s.user = User{Text(j, "uid"), Text(j, "displayName"), Text(j, "photoUrl"), Text(j, "email")};
        s.idToken = Text(j, "idToken");
        s.refreshToken = Text(j, "refreshToken");
    }
    // A missing lifetime, or one that is not an integer such as 3600.5 or "3600", becomes 0 and is
    // rejected below.
    const int64_t lifetime = j.is_object() && j.contains("expiresIn") && j["expiresIn"].is_number_integer()
                                 ? j["expiresIn"].get<int64_t>()
                                 : 0;
    // Nothing has been changed at this point, so a bad answer leaves the held session as it was.
    if (s.user.uid.empty() || s.idToken.empty() || lifetime <= 0 || s.user.uid.size() > 128) {
        Log::Warning("[Backend] dropped a sign-in answer that is not a session");
        if (error) *error = "The backend sent an answer that is not a session.";
        return false;
    }
    // The steady clock keeps the expiry right when the system time is changed.
    s.expires = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
    bool changed;
    {
        std::lock_guard lock(mutex_);
        if (s.refreshToken.empty() && session_) s.refreshToken = session_->refreshToken;
        // Only another uid counts as a change. A token refresh or a new display name for the same
        // user stores the new session but sends no notice.
        changed = !session_ || session_->user.uid != s.user.uid;
        session_ = s;
    }
    // Works on the local copy after the lock is released; NotifyUserChanged likewise runs without
    // mutex_.
    Persist(s);
    if (changed) NotifyUserChanged();
    return true;
}

void Auth::EndSession(const char* why) {
    bool had;
    {
        std::lock_guard lock(mutex_);
        // Remembered so that ending a session twice logs and notifies once.
        had = session_.has_value();
        session_.reset();
    }
    // Without this the next run would restore the user who was signed out.
    if (core_->options().persistLocalState) PlayerPrefs::DeleteKey(core_->options().sessionKey);
    if (had) {
        Log::Info(std::string("[Backend] signed out: ") + why);
        NotifyUserChanged();
    }
}

void Auth::NotifyUserChanged() {
    // The job captures the shared mutex and map, not this, so it can still run after the Auth
    // object is gone.
    MainThread::Post([mutex = listenersMutex_, listeners = listeners_] {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(*mutex);
            // The functions are copied out and called without the lock, so a listener may add or
            // remove listeners, itself included. One removed during a round is still called in
            // that round.
            for (auto& [token, fn] : *listeners) calls.push_back(fn);
        }
        for (auto& fn : calls) fn();
    });
}

int Auth::AddUserChangedListener(std::function<void()> listener) {
    std::lock_guard lock(*listenersMutex_);
    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // newer listener.
    const int token = nextListener_++;
    (*listeners_)[token] = std::move(listener);
    return token;
}

void Auth::RemoveUserChangedListener(int token) {
    std::lock_guard lock(*listenersMutex_);
    listeners_->erase(token);
}

// May block on the network, so it belongs on worker or listener threads. A thread that waited for
// another's refresh finds the new token below and returns it without a second request, unless it
// forces one.
std::string Auth::AccessToken(bool forceRefresh) {
    std::lock_guard refreshLock(refreshMutex_);  // one refresh at a time for all threads
    std::string refresh;
    {
        std::lock_guard lock(mutex_);
        if (!session_) return {};
        if (!forceRefresh && !session_->idToken.empty() &&
            std::chrono::steady_clock::now() + kRefreshMargin < session_->expires)
            return session_->idToken;
        // Copied so that mutex_ is free during the request and currentUser() does not wait for it.
        refresh = session_->refreshToken;
    }
    const HttpAnswer answer = core_->Send("POST", "/auth/refresh", json{{"refreshToken", refresh}}.dump(), {});
    if (answer.ok() && ApplySession(answer.body, nullptr)) {
        std::lock_guard lock(mutex_);
        // Read again under the lock, because a SignOut on another thread may have ended the
        // session since.
        return session_ ? session_->idToken : std::string();
    }
    // Only a 401 ends the session. Other failures, such as being offline or a server error, leave
    // the user signed in.
    if (answer.status == 401) {
        EndSession("the backend no longer knows this session");
        return {};
    }
    // Offline: the request goes out without a token and is refused or retried by its caller.
    return {};
}

void Auth::SignInRequest(const char* target, std::string body, TaskCallback<User> done, Deliver deliver,
                         bool withToken) {
    // The job owns copies of all it needs, since it runs after this call has returned.
    auto run = [this, target = std::string(target), body = std::move(body), done, deliver, withToken] {
        // This may send a refresh first, so a request with a token can take two round trips.
        const std::string token = withToken ? AccessToken(false) : std::string();
        if (withToken && token.empty()) {
            return Complete(done, deliver, TaskResult<User>::Fail("No user is signed in."));
        }
        const HttpAnswer answer = core_->Send("POST", target, body, token);
        std::string error;
        if (!answer.ok()) {
            error = answer.errorMessage();
        } else if (ApplySession(answer.body, &error)) {
            // The user is read back from the session, which may have ended meanwhile; an empty
            // User stands in then.
            return Complete(done, deliver, TaskResult<User>::Ok(currentUser().value_or(User{})));
        }
        Complete(done, deliver, TaskResult<User>::Fail(error));
    };
    auto cancel = [done, deliver] { Complete(done, deliver, TaskResult<User>::Cancel()); };
    if (!core_->worker().Post(run, cancel)) cancel();
}

void Auth::SignInAnonymously(TaskCallback<User> done, Deliver deliver) {
    // Needs no signed-in user; success replaces a session that is already held.
    SignInRequest("/auth/anonymous", "{}", std::move(done), deliver, false);
}

void Auth::CreateUserWithEmail(std::string email, std::string password, TaskCallback<User> done, Deliver deliver) {
    // Replacing invalid UTF-8 keeps dump() from throwing on the caller's thread.
    SignInRequest("/auth/signup", json{{"email", email}, {"password", password}}.dump(-1, ' ', false, json::error_handler_t::replace),
                  std::move(done), deliver, false);
}

void Auth::SignInWithEmail(std::string email, std::string password, TaskCallback<User> done, Deliver deliver) {
    SignInRequest("/auth/signin", json{{"email", email}, {"password", password}}.dump(-1, ' ', false, json::error_handler_t::replace),
                  std::move(done), deliver, false);
}

void Auth::SignInWithCredential(Credential credential, TaskCallback<User> done, Deliver deliver) {
    // Fails before any request is made, with the provider named in the error.
    if (credential.provider != "password") {
        return Complete(done, deliver, TaskResult<User>::Fail("Unsupported credential: " + credential.provider + "."));
    }
    SignInWithEmail(std::move(credential.email), std::move(credential.password), std::move(done), deliver);
}

void Auth::LinkWithCredential(Credential credential, TaskCallback<User> done, Deliver deliver) {
    if (credential.provider != "password") {
        return Complete(done, deliver, TaskResult<User>::Fail("Unsupported credential: " + credential.provider + "."));
    }
    // An early answer without a trip to the worker; SignInRequest checks again when the job runs.
    if (!currentUser()) return Complete(done, deliver, TaskResult<User>::Fail("No user is signed in."));
    std::string refresh;
    {
        std::lock_guard lock(mutex_);
        // The session can end between the check above and this lock. The refresh token then stays
        // empty.
        if (session_) refresh = session_->refreshToken;
    }
    SignInRequest("/auth/link",
                  json{{"email", credential.email}, {"password", credential.password}, {"refreshToken", refresh}}.dump(
                      -1, ' ', false, json::error_handler_t::replace),
                  std::move(done), deliver, true);
}

// Both profile fields are sent even when empty. The answer must be a full session, which replaces
// the held one.
void Auth::UpdateProfile(UserProfile profile, TaskCallback<User> done, Deliver deliver) {
    if (!currentUser()) return Complete(done, deliver, TaskResult<User>::Fail("No user is signed in."));
    std::string refresh;
    {
        std::lock_guard lock(mutex_);
        if (session_) refresh = session_->refreshToken;
    }
    SignInRequest("/auth/profile",
                  json{{"displayName", profile.displayName}, {"photoUrl", profile.photoUrl}, {"refreshToken", refresh}}
                      .dump(-1, ' ', false, json::error_handler_t::replace),
                  std::move(done), deliver, true);
}

void Auth::GetToken(bool forceRefresh, TaskCallback<std::string> done, Deliver deliver) {
    if (!currentUser()) return Complete(done, deliver, TaskResult<std::string>::Fail("No user is signed in."));
    auto run = [this, forceRefresh, done, deliver] {
        std::string token = AccessToken(forceRefresh);
        // An empty token can mean a sign-out, a refused refresh or an unreachable backend; all of
        // them give this one error.
        if (token.empty()) return Complete(done, deliver, TaskResult<std::string>::Fail("Could not get a token."));
        Complete(done, deliver, TaskResult<std::string>::Ok(std::move(token)));
    };
    auto cancel = [done, deliver] { Complete(done, deliver, TaskResult<std::string>::Cancel()); };
    if (!core_->worker().Post(run, cancel)) cancel();
}

void Auth::SignOut() {
    // Copied first, because EndSession erases the session that holds it.
    std::string refresh;
    {
        std::lock_guard lock(mutex_);
        if (session_) refresh = session_->refreshToken;
    }
    EndSession("requested");
    if (!refresh.empty()) {
        // Holds core_ and not this, so the job does not depend on the Auth object. Its answer is
        // ignored: the user is already signed out locally.
        core_->worker().Post([core = core_, refresh] {
            core->Send("POST", "/auth/signout", json{{"refreshToken", refresh}}.dump(), {});
        });
    }
}

}  // namespace engine::backend

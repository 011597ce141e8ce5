#pragma once
// The sign-in client: anonymous and e-mail accounts, linking, profile, tokens and sign-out.
// The signed-in user is kept in local storage (never logged) and is back at the next run.
// Calls complete on the backend's worker thread and are posted to the main thread; user-changed
// notices always run on the main thread.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/backend/Task.h"

namespace engine::backend {

class BackendCore;

struct User {
    std::string uid;
    std::string displayName;
    std::string photoUrl;
    std::string email;  // empty for an anonymous user
    bool isAnonymous() const { return email.empty(); }
};

struct Credential {
    std::string provider = "password";
    std::string email;
    std::string password;
};

struct UserProfile {
    std::string displayName;
    std::string photoUrl;  // an absolute http(s) address, or empty
};

class Auth {
public:
    explicit Auth(std::shared_ptr<BackendCore> core);
    ~Auth();

    static Credential EmailCredential(std::string email, std::string password);

    // The signed-in user, or none. Safe from any thread.
    std::optional<User> currentUser() const;

    void SignInAnonymously(TaskCallback<User> done, Deliver deliver = Deliver::MainThread);
    void CreateUserWithEmail(std::string email, std::string password, TaskCallback<User> done,
                             Deliver deliver = Deliver::MainThread);
    void SignInWithEmail(std::string email, std::string password, TaskCallback<User> done,
                         Deliver deliver = Deliver::MainThread);
    void SignInWithCredential(Credential credential, TaskCallback<User> done, Deliver deliver = Deliver::MainThread);
    // Adds the credential to the signed-in user. A credential that belongs to another account
    // faults with a text containing "associated with a different user".
    void LinkWithCredential(Credential credential, TaskCallback<User> done, Deliver deliver = Deliver::MainThread);
    void UpdateProfile(UserProfile profile, TaskCallback<User> done, Deliver deliver = Deliver::MainThread);
    // The signed-in user's id token (refreshed when expired or when asked). Never log it.
    void GetToken(bool forceRefresh, TaskCallback<std::string> done, Deliver deliver = Deliver::MainThread);
    // Ends the session at once (the notice follows on the main thread); the server forgets the
    // session in the background.
    void SignOut();

    // Called on the main thread whenever the signed-in user changes (signed in, out, or another).
    int AddUserChangedListener(std::function<void()> listener);
    void RemoveUserChangedListener(int token);

    // For the database, listeners and analytics (worker or listener threads): a valid id token,
    // or "" without a user. A session the server no longer knows signs the user out.
    std::string AccessToken(bool forceRefresh);

private:
    struct Session {
        User user;
        std::string idToken;
        std::string refreshToken;
        std::chrono::steady_clock::time_point expires;
    };
    using Listeners = std::map<int, std::function<void()>>;

    void SignInRequest(const char* target, std::string body, TaskCallback<User> done, Deliver deliver,
                       bool withToken);
    // Takes a session answer of the server; false when it is not one.
    bool ApplySession(const std::string& body, std::string* error);
    void EndSession(const char* why);
    void Persist(const Session& session);
    void NotifyUserChanged();

    std::shared_ptr<BackendCore> core_;
    mutable std::mutex mutex_;
    std::optional<Session> session_;
    std::mutex refreshMutex_;
    std::shared_ptr<std::mutex> listenersMutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    int nextListener_ = 1;
};

}  // namespace engine::backend

/*
 * Answers from the default backend's sign-in state, asked anew on each call, so nothing is cached
 * here.
 */
#include "game/Firebase/Authentication/FirebaseAuthClient.h"

#include "engine/backend/Backend.h"

namespace XQ::Firebase::Authentication {

std::optional<engine::backend::User> FirebaseAuthClient::CurrentUser() const {
    return engine::backend::Backend::DefaultInstance().auth().currentUser();
}

bool FirebaseAuthClient::TryGetUserName(std::string& userName) const {
    // Clearing keeps a caller's old text from passing for a name.
    userName.clear();
    return false;
}

}  // namespace XQ::Firebase::Authentication

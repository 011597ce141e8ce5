#pragma once
// The hosted sign-in client, kept for the whole run. So far it answers who is signed in; the
// sign-in flows join it as the online layer grows.
#include <optional>
#include <string>

#include "engine/backend/Auth.h"
#include "game/Common/Util/Singleton.h"

namespace XQ::Firebase::Authentication {

class FirebaseAuthClient : public Common::Singleton<FirebaseAuthClient> {
    ENGINE_COMPONENT(FirebaseAuthClient)
public:
    // The signed-in user of the game's backend, or none.
    std::optional<engine::backend::User> CurrentUser() const;
    // A name the sign-in provider knows for the player: there is none, so this gives "" and
    // false.
    bool TryGetUserName(std::string& userName) const;
};

}  // namespace XQ::Firebase::Authentication

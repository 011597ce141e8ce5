#pragma once
#include <chrono>
#include <string>

namespace engine::backend {

struct BackendOptions {
    // Address of the backend server. The default instance takes $CARGAME_BACKEND_URL when set.
    std::string url = "http://127.0.0.1:8787";
    // Keep the signed-in user (and the activated remote configuration) in local storage.
    bool persistLocalState = true;
    std::string sessionKey = "backend.session";
    std::string remoteConfigKey = "backend.remote_config";
    std::chrono::milliseconds connectTimeout{2000};
    std::chrono::milliseconds requestTimeout{5000};
    // Wait before a queued write, a dropped listener or unsent analytics try again.
    std::chrono::milliseconds retryInterval{500};
};

}  // namespace engine::backend

#pragma once
// A network backend for tests: the reachability is whatever the test sets, and pings answer
// when the test says so (or at once with a preset time). Install it with
// engine::Network::SetBackend(network) and undo with engine::Network::ResetBackend().
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/http/Network.h"

namespace engine::testing {

class ScriptedNetwork : public NetworkBackend {
public:
    NetworkReachability reachability() override;
    std::unique_ptr<PingProbe> StartPing(const std::string& address) override;

    void set_reachability(NetworkReachability reachability);
    // Pings started from now on are done at once with this time (-1: done, no answer);
    // nullopt (the default) leaves them unfinished until Answer.
    void set_autoAnswer(std::optional<int> ms);

    // Finishes the index-th ping started (0 = first) with the given time (-1: done, no answer).
    void Answer(size_t index, int ms);
    // Addresses pinged so far, in order.
    std::vector<std::string> pingedAddresses() const;
    int pingCount() const;
    // Pings started and not yet destroyed.
    int livePings() const;

private:
    struct PingState;
    class Probe;
    mutable std::mutex mutex_;
    NetworkReachability reachability_ = NetworkReachability::LocalAreaNetwork;
    std::optional<int> autoAnswer_;
    std::vector<std::shared_ptr<PingState>> pings_;
};

}  // namespace engine::testing

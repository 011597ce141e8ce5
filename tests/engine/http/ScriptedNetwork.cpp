/*
 * Keeps one shared state per started ping, held by both the backend's list and the probe given to
 * the caller. Answer writes into that state and the probe reads it, while the probe's destructor
 * reports back by clearing the alive flag. The mutex guards the list and the settings; the flags
 * are atomic because probes touch them without the lock.
 */
#include "tests/engine/http/ScriptedNetwork.h"

#include <algorithm>
#include <atomic>

namespace engine::testing {

struct ScriptedNetwork::PingState {
    std::string address;
    std::atomic<bool> done{false};
    std::atomic<int> time{-1};
    std::atomic<bool> alive{true};
};

class ScriptedNetwork::Probe : public PingProbe {
public:
    explicit Probe(std::shared_ptr<PingState> state) : state_(std::move(state)) {}
    ~Probe() override { state_->alive = false; }
    bool isDone() const override { return state_->done.load(); }
    int time() const override { return state_->time.load(); }

private:
    std::shared_ptr<PingState> state_;
};

NetworkReachability ScriptedNetwork::reachability() {
    std::lock_guard lock(mutex_);
    return reachability_;
}

std::unique_ptr<PingProbe> ScriptedNetwork::StartPing(const std::string& address) {
    auto state = std::make_shared<PingState>();
    state->address = address;
    std::lock_guard lock(mutex_);
    if (autoAnswer_) {
        // The time is stored before done, here and in Answer, so a reader that sees done also sees
        // the final time.
        state->time = *autoAnswer_;
        state->done = true;
    }
    // Entries are not removed when a probe dies, which keeps the indexes for Answer stable and the
    // address list complete.
    pings_.push_back(state);
    return std::make_unique<Probe>(state);
}

void ScriptedNetwork::set_reachability(NetworkReachability reachability) {
    std::lock_guard lock(mutex_);
    reachability_ = reachability;
}

void ScriptedNetwork::set_autoAnswer(std::optional<int> ms) {
    std::lock_guard lock(mutex_);
    autoAnswer_ = ms;
}

void ScriptedNetwork::Answer(size_t index, int ms) {
    std::lock_guard lock(mutex_);
    if (index >= pings_.size()) return;
    pings_[index]->time = ms;
    pings_[index]->done = true;
}

std::vector<std::string> ScriptedNetwork::pingedAddresses() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& p : pings_) out.push_back(p->address);
    return out;
}

int ScriptedNetwork::pingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(pings_.size());
}

int ScriptedNetwork::livePings() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(pings_.begin(), pings_.end(), [](const auto& p) { return p->alive.load(); }));
}

}  // namespace engine::testing

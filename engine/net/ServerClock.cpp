/*
 * Estimates server time as the local steady clock plus an offset taken from the best of the last
 * 16 samples. AddSample fills a ring and picks the offset; NowAt adds it and uses last_ to hold
 * back any step backwards. One mutex guards this state, and Reset clears last_ too, so time may
 * start lower again.
 */
#include "engine/net/ServerClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine::net {

double ServerClock::LocalSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ServerClock::Reset() {
    std::lock_guard lock(mutex_);
    count_ = next_ = 0;
    offset_ = rtt_ = last_ = 0;
}

void ServerClock::AddSample(double sent_local, double received_local, double server_time) {
    double rtt = received_local - sent_local;
    // A sample that goes backwards or holds no number would move the offset anywhere: dropped here.
    if (!(rtt >= 0) || !std::isfinite(rtt) || !std::isfinite(server_time)) return;
    std::lock_guard lock(mutex_);
    // Assumes equal travel both ways: sent at 10, answered at 10.2 with server time 50.1 gives
    // 50.1 - 10.1, an offset of 40.
    offsets_[next_] = server_time - (sent_local + received_local) / 2;
    rtts_[next_] = rtt;
    next_ = (next_ + 1) % kWindow;
    count_ = std::min(count_ + 1, kWindow);
    int best = 0;
    for (int i = 1; i < count_; ++i)
        if (rtts_[i] < rtts_[best]) best = i;
    offset_ = offsets_[best];
    rtt_ = rtts_[best];
}

bool ServerClock::synced() const {
    std::lock_guard lock(mutex_);
    return count_ > 0;
}

double ServerClock::Now() const {
    return NowAt(LocalSeconds());
}

double ServerClock::NowAt(double local_seconds) const {
    std::lock_guard lock(mutex_);
    if (count_ == 0) return 0;
    double t = local_seconds + offset_;
    last_ = std::max(last_, t);
    return last_;
}

double ServerClock::round_trip() const {
    std::lock_guard lock(mutex_);
    return rtt_;
}

}  // namespace engine::net

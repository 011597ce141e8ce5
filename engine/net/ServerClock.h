#pragma once
// The synchronised clock: the room server's time in seconds, estimated on the client from
// time requests. Each answer gives one sample; the sample with the shortest round trip among
// the recent ones sets the offset (its half round trip is the smallest possible error). Reads
// never go backwards, even when a better sample moves the offset back a little.
#include <mutex>

namespace engine::net {

class ServerClock {
public:
    // Seconds of the local steady clock.
    static double LocalSeconds();

    void Reset();
    void AddSample(double sent_local, double received_local, double server_time);
    bool synced() const;
    double Now() const;
    // The same at a given reading of the local clock (tests feed both sides by hand).
    double NowAt(double local_seconds) const;
    // Round trip of the sample in use (seconds).
    double round_trip() const;

private:
    static constexpr int kWindow = 16;
    mutable std::mutex mutex_;
    double offsets_[kWindow] = {};
    double rtts_[kWindow] = {};
    int count_ = 0;
    int next_ = 0;
    double offset_ = 0;
    double rtt_ = 0;
    mutable double last_ = 0;
};

}  // namespace engine::net

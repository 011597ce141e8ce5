#pragma once
// A ping of an IPv4 address through the current network backend: started on construction,
// polled once per frame (isDone / keepWaiting), stopped on destruction.
#include <memory>
#include <string>

#include "engine/http/Network.h"

namespace engine {

class Ping {
public:
    explicit Ping(std::string address);
    ~Ping();
    Ping(const Ping&) = delete;
    Ping& operator=(const Ping&) = delete;

    const std::string& ip() const { return address_; }
    bool isDone() const { return probe_ && probe_->isDone(); }
    // Round trip in milliseconds; -1 while unfinished or when no answer came.
    int time() const { return probe_ ? probe_->time() : -1; }
    bool keepWaiting() const { return !isDone(); }

private:
    std::string address_;
    std::unique_ptr<PingProbe> probe_;
};

}  // namespace engine

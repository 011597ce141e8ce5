#pragma once
// Child keys for new children made by the client: 20 characters, the first 8 the creation time
// in milliseconds, the rest random. Keys sort by creation time, and keys made by one generator
// within the same millisecond still sort in the order they were made.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>

namespace engine::backend {

class PushIdGenerator {
public:
    using Clock = std::function<int64_t()>;  // Unix milliseconds
    explicit PushIdGenerator(Clock clock = nullptr);
    std::string Next();

private:
    std::mutex mutex_;
    Clock clock_;
    std::mt19937_64 random_;
    int64_t lastTime_ = -1;
    std::array<int, 12> lastRandom_{};
};

}  // namespace engine::backend

#include "engine/backend/PushId.h"

#include <chrono>

namespace engine::backend {

namespace {
// In ASCII order, so byte order of keys follows their numeric value.
constexpr char kChars[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

PushIdGenerator::PushIdGenerator(Clock clock) : clock_(clock ? std::move(clock) : Clock(NowMs)) {
    std::random_device rd;
    random_.seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

std::string PushIdGenerator::Next() {
    std::lock_guard lock(mutex_);
    int64_t now = clock_();
    // A clock that steps back would break the order: keep counting from the last time.
    const bool sameTime = now <= lastTime_;
    if (sameTime) now = lastTime_;
    std::string id(20, '-');
    int64_t t = now;
    for (int i = 7; i >= 0; --i) {
        id[static_cast<size_t>(i)] = kChars[t % 64];
        t /= 64;
    }
    if (!sameTime) {
        for (auto& r : lastRandom_) r = static_cast<int>(random_() % 64);
    } else {
        // Same millisecond: add one to the random part so this key sorts after the last.
        int i = 11;
        for (; i >= 0 && lastRandom_[static_cast<size_t>(i)] == 63; --i) lastRandom_[static_cast<size_t>(i)] = 0;
        if (i >= 0) {
            ++lastRandom_[static_cast<size_t>(i)];
        } else {
            ++now;  // the random part overflowed: move on to the next millisecond
            t = now;
            for (int k = 7; k >= 0; --k) {
                id[static_cast<size_t>(k)] = kChars[t % 64];
                t /= 64;
            }
        }
    }
    lastTime_ = now;
    for (size_t i = 0; i < 12; ++i) id[8 + i] = kChars[lastRandom_[i]];
    return id;
}

}  // namespace engine::backend

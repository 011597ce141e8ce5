#pragma once
// A point in time as whole milliseconds since 1970-01-01 00:00:00 UTC. In JSON records it is
// the object {"Timestamp": n}.
#include <chrono>
#include <cstdint>
#include <ctime>

#include "engine/core/Reflection.h"

namespace XQ::Common {

class UDateTime {
public:
    using TimePoint = std::chrono::system_clock::time_point;  // UTC

    int64_t Timestamp = 0;
    ENGINE_FIELDS(Timestamp)

    // Now.
    UDateTime();
    explicit UDateTime(int64_t timestamp) : Timestamp(timestamp) {}
    // From a UTC time point (truncated toward zero to whole milliseconds).
    explicit UDateTime(TimePoint utc);
    // From a local calendar time (the machine's time zone).
    static UDateTime FromLocal(const std::tm& local);

    // Current UTC time in milliseconds. Tests may fix the clock with SetClockForTesting.
    static int64_t NowTimestamp();
    static UDateTime Now() { return UDateTime(NowTimestamp()); }

    // The epoch plus Timestamp milliseconds, UTC.
    TimePoint ToDateTime() const;
    operator TimePoint() const { return ToDateTime(); }

    // Replaces the clock read by NowTimestamp (and so by Now and TimeAgo); null restores the
    // system clock. Reset with the engine.
    static void SetClockForTesting(int64_t (*clock)());
};

}  // namespace XQ::Common

/*
 * Converts between calendar times, system clock time points and whole milliseconds, with a
 * replaceable source for the current time.
 */
#include "game/Common/DataTypes/UDateTime.h"

#include "engine/core/PlayerLoop.h"

namespace XQ::Common {

namespace {
int64_t (*g_clock)() = nullptr;
bool g_resetAdded = false;

// Times before the epoch round up towards it: -1.5 ms becomes -1, not -2.
int64_t TruncatedMillis(std::chrono::system_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();  // truncates toward zero
}
}  // namespace

UDateTime::UDateTime() : Timestamp(NowTimestamp()) {}

UDateTime::UDateTime(TimePoint utc) : Timestamp(TruncatedMillis(utc.time_since_epoch())) {}

UDateTime UDateTime::FromLocal(const std::tm& local) {
    std::tm copy = local;
    // A negative flag makes mktime work out daylight saving for that date itself. It also
    // normalises its argument, hence the copy.
    copy.tm_isdst = -1;
    std::time_t t = std::mktime(&copy);
    return UDateTime(static_cast<int64_t>(t) * 1000);
}

int64_t UDateTime::NowTimestamp() {
    if (g_clock) return g_clock();
    return TruncatedMillis(std::chrono::system_clock::now().time_since_epoch());
}

UDateTime::TimePoint UDateTime::ToDateTime() const {
    return TimePoint(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::milliseconds(Timestamp)));
}

void UDateTime::SetClockForTesting(int64_t (*clock)()) {
    g_clock = clock;
    // The flag keeps repeated clock changes from adding the hook again.
    if (!g_resetAdded) {
        g_resetAdded = true;
        engine::PlayerLoop::AddResetHook([] { g_clock = nullptr; });
    }
}

}  // namespace XQ::Common

#pragma once
// The host clock that stamps audio-thread events: CLOCK_MONOTONIC nanoseconds, so one tick is
// one nanosecond (time base 1/1).
#include <cstdint>
#include <ctime>

namespace qvviz {

inline std::uint64_t hostTicksNow() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

struct HostTimeBase {
    std::uint32_t numer = 1;
    std::uint32_t denom = 1;
};

inline HostTimeBase hostTimeBase() noexcept { return {}; }

// Seconds of a tick count; 0 when the time base is unusable.
double recordingHostTicksToSeconds(std::uint64_t ticks) noexcept;

} // namespace qvviz

/*
 * Answers the media time in seconds, from a replacement function while one is set and otherwise
 * from the system's monotonic clock.
 */
#include "recording/HostMediaClock.h"

#include <ctime>

namespace MirelumeApp {

namespace {
std::function<double()>& overrideClock() {
    // Built on first use, so the order of static initialisation does not matter.
    static std::function<double()> clock;
    return clock;
}
} // namespace

double hostMediaClockSeconds() {
    if (const auto& clock = overrideClock()) return clock();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

HostMediaClockOverride::HostMediaClockOverride(std::function<double()> clock) {
    overrideClock() = std::move(clock);
}
HostMediaClockOverride::~HostMediaClockOverride() { overrideClock() = nullptr; }

} // namespace MirelumeApp

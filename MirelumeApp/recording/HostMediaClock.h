#pragma once
// The host media clock of takes: CLOCK_MONOTONIC in seconds, the clock the audio thread stamps
// the recording ring's first push with. It is not the main queue's clock (a test's manual driver
// fakes that one, and it would not agree with the ring's stamps). Tests replace it here.
#include <functional>

namespace MirelumeApp {

double hostMediaClockSeconds();

// While it lives, `hostMediaClockSeconds` answers with `clock` (main thread only; one at a time).
class HostMediaClockOverride {
public:
    explicit HostMediaClockOverride(std::function<double()> clock);
    ~HostMediaClockOverride();
    HostMediaClockOverride(const HostMediaClockOverride&) = delete;
    HostMediaClockOverride& operator=(const HostMediaClockOverride&) = delete;
};

} // namespace MirelumeApp

#pragma once
// The shell's route log: one line on standard error at each point where a stored patch reaches
// the engine, for following a state through hosts. On when QV_D4_ROUTE_LOG starts with "1",
// read once when the shell is loaded.
#include <cstdarg>

namespace mirelume {

class RouteLog {
public:
    // Whether a value of QV_D4_ROUTE_LOG (null when unset) switches the log on.
    static bool switchedOnBy(const char* value) noexcept { return value && value[0] == '1'; }
    static bool enabled() noexcept;
    // Tests turn the log on and off without a new process.
    static void setEnabledForTesting(bool on) noexcept;
    // printf-style; nothing while the log is off.
    static void line(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
};

} // namespace mirelume

#include "RouteLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace mirelume {

namespace {
// Read at load, as a static initialiser: the switch belongs to the process, not to an instance.
std::atomic<bool> gRouteLog{RouteLog::switchedOnBy(std::getenv("QV_D4_ROUTE_LOG"))};
} // namespace

bool RouteLog::enabled() noexcept { return gRouteLog.load(std::memory_order_relaxed); }

void RouteLog::setEnabledForTesting(bool on) noexcept { gRouteLog.store(on, std::memory_order_relaxed); }

void RouteLog::line(const char* format, ...) noexcept {
    if (!enabled()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

} // namespace mirelume

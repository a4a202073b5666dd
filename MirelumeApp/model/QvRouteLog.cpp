/*
 * One process-wide atomic flag, set from the environment on first use, decides whether trace lines
 * reach standard output. The two text helpers only format numbers and work whether it is on or
 * off.
 */
#include "model/QvRouteLog.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace MirelumeApp {

namespace {

std::atomic<bool>& switchState() {
    static std::atomic<bool> on{QvRouteLog::switchedOnBy(std::getenv("QV_D4_ROUTE_LOG"))};
    return on;
}

} // namespace

bool QvRouteLog::switchedOnBy(const char* value) { return value && std::strcmp(value, "1") == 0; }

// Relaxed order is enough because the flag guards no other data.
bool QvRouteLog::enabled() { return switchState().load(std::memory_order_relaxed); }

void QvRouteLog::setEnabledForTesting(bool on) { switchState().store(on, std::memory_order_relaxed); }

void QvRouteLog::line(std::string_view text) {
    if (!enabled()) return;
    std::string whole;
    whole.reserve(tag.size() + text.size() + 1);
    whole.append(tag).append(text).push_back('\n');
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

std::string QvRouteLog::realText(float value) {
    char text[48];
    // For 3 this gives "3", which becomes "3.0" below; "0.5", "1e+20", "inf" and "nan" hold other
    // characters and stay as they are.
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    // Plain digits (with a sign) are a whole number: mark it as a real one.
    if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
    return out;
}

std::string QvRouteLog::normText(double value) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.4f", value);
    return std::string(text, n > 0 ? static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)) : 0);
}

} // namespace MirelumeApp

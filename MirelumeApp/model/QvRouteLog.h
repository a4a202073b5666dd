#pragma once
// The editor's routing trace: a developer switch, off unless QV_D4_ROUTE_LOG is exactly "1"
// (read once, on first use). Each line goes to standard output whole and is flushed at once, so
// lines from several sources never interleave mid-line and survive a crash.
#include <string>
#include <string_view>

namespace MirelumeApp {

class QvRouteLog {
public:
    QvRouteLog() = delete;

    static constexpr std::string_view tag = "[QV-D4-ROUTE] ";

    // Whether a value of QV_D4_ROUTE_LOG (null when unset) switches the trace on.
    static bool switchedOnBy(const char* value);
    static bool enabled();
    // Tests switch the trace without a new process.
    static void setEnabledForTesting(bool on);

    // Writes the tag, the text and a newline in one write, then flushes; nothing while off.
    static void line(std::string_view text);

    // A 32-bit float in the shortest decimal form that reads back to it; whole numbers keep ".0".
    static std::string realText(float value);
    // Four decimals, as "%.4f".
    static std::string normText(double value);
};

} // namespace MirelumeApp

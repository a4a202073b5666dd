#pragma once
// Where the editor's diagnostic lines go, and the clock that stamps them. Lines are whole: written
// in one piece with their line break and flushed, so that a script reading the output never sees
// half a line. Every reporter takes a sink so that tests can read what it would have printed.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace MirelumeApp {

using QvLineSink = std::function<void(const std::string& line)>;

// Writes the line and a line break to standard output and flushes.
void writeStdoutLine(const std::string& line);

// The process-wide start of every time-stamped diagnostic line: the monotonic clock's reading at
// the first call, fixed from then on.
struct QvDiagClock {
    // Seconds on the foundation's uptime clock (the fake clock under a test's manual driver).
    static double now();
    static double start();
};

// "t=%.2fs".
std::string diagStamp(double seconds);

// A sink and the time origin its stamped lines count from.
struct QvDiagOutput {
    QvLineSink sink = writeStdoutLine;
    double clockStart = QvDiagClock::start();

    void line(const std::string& text) const {
        if (sink) sink(text);
    }
    // "t=%.2fs" for the time since `clockStart`.
    std::string stampNow() const { return diagStamp(QvDiagClock::now() - clockStart); }
};

// The editor's routing trace ("[QV-D4-ROUTE] ..."). Left empty it is the process's route log:
// its switch (QV_D4_ROUTE_LOG exactly "1", asked at every line) and standard output. Tests give
// their own switch and sink.
struct QvRouteTrace {
    std::optional<bool> switchedOn;
    QvLineSink sink;

    static QvRouteTrace process() { return {}; }

    bool enabled() const;
    void line(std::string_view text) const;

    // A sink for other parts' diagnostic lines (the control kit's, the gliss strip's): each line goes
    // out on this trace, the switch asked at every call.
    std::function<void(const std::string& text)> printingSink() const {
        return [trace = *this](const std::string& text) { trace.line(text); };
    }
};

} // namespace MirelumeApp

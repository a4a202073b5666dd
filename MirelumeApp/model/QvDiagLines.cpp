/*
 * Stamps diagnostic lines and sends them to a sink or to standard output.
 */
#include "model/QvDiagLines.h"

#include "model/QvRouteLog.h"

#include <foundation/MainQueue.h>

#include <cstdio>

namespace MirelumeApp {

void writeStdoutLine(const std::string& line) {
    std::string whole = line;
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

// The uptime is scaled from nanoseconds: 2,500,000,000 becomes 2.5.
double QvDiagClock::now() { return static_cast<double>(foundation::uptime()) * 1e-9; }

double QvDiagClock::start() {
    static const double fixed = now();
    return fixed;
}

std::string diagStamp(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "t=%.2fs", seconds);
    return text;
}

bool QvRouteTrace::enabled() const { return switchedOn ? *switchedOn : QvRouteLog::enabled(); }

// The switch is asked first, so a silent trace builds no text. An empty sink means standard output
// here, whereas `QvDiagOutput` drops the line.
void QvRouteTrace::line(std::string_view text) const {
    if (!enabled()) return;
    std::string whole(QvRouteLog::tag);
    whole += text;
    if (sink) {
        sink(whole);
    } else {
        writeStdoutLine(whole);
    }
}

} // namespace MirelumeApp

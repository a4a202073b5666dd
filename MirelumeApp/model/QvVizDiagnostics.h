#pragma once
// What the visualizer host did, counted for QV_VIZ_DIAG=1: a one-line log every second while the
// host draws, and the short text its overlay label shows. The host writes the counters and calls
// `updateOverlayText` after its changes; the label itself is the host view's (Qt) and shows the
// text handed to `overlay`. Main thread only.
#include "model/QvDiagLines.h"
#include "model/QvEnvironment.h"

#include <foundation/MainQueue.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace MirelumeApp {

class QvVizDiagnostics {
public:
    // QV_VIZ_DIAG exactly "1", read once per process.
    static bool enabled();
    static bool enabledIn(const QvEnvironment& env);

    // The process's resident memory from /proc/self/statm, in bytes; none when unreadable.
    static std::optional<std::uint64_t> residentBytes();

    // When `on`, the log timer starts at once.
    explicit QvVizDiagnostics(bool on = enabled(), QvDiagOutput output = {});
    ~QvVizDiagnostics() { logTimer_.cancel(); }
    QvVizDiagnostics(const QvVizDiagnostics&) = delete;
    QvVizDiagnostics& operator=(const QvVizDiagnostics&) = delete;

    long long frameCount = 0;
    long long drawCallCount = 0;
    bool occlusionPaused = false;
    long long rendererBuildCount = 0;
    long long rendererTeardownCount = 0;
    long long skinChangeCount = 0;
    long long skinFailureCount = 0;
    std::string skinName = "cloud";
    // The GPU's allocated bytes; set by the host once it has a device.
    std::function<std::uint64_t()> deviceAllocatedBytes;
    bool covered = false;
    // Where the overlay text goes (the host's label); only called when the diagnostics are on.
    std::function<void(const std::string&)> overlay;

    bool on() const { return on_; }
    bool logging() const { return logTimer_.active(); }

    // "frame 120  draw 118  cloud b1", then "  fail N" and "  PAUSED" when they apply.
    std::string overlayText() const;
    void updateOverlayText() const;
    // The host's drawing stopped or started again: the log follows it.
    void suspend() { logTimer_.cancel(); }
    void resume();

    // One QVVIZDIAG line for the values now, with the resident size given (none: 0).
    std::string logLine(std::optional<std::uint64_t> rss) const;

private:
    void logTick();

    bool on_;
    QvDiagOutput output_;
    foundation::Timer logTimer_;
};

} // namespace MirelumeApp

#pragma once
// The audio-cost log: once a second, the percentiles of the block costs the plug-in measured on the
// audio thread, against the block's time budget, with the longest stall of the main thread in that
// second. Exists only while the plug-in's own timing (QV_PERF_DIAG) is on. Main thread only.
#include "model/QvDiagLines.h"
#include "model/QvPluginPort.h"

#include <foundation/MainQueue.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace MirelumeApp {

struct QvPerfBlockStats {
    std::uint64_t blocks = 0;   // blocks timed
    std::uint64_t overruns = 0; // blocks over budget
    double sampleRate = 0.0;
    std::int32_t blockFrames = 0;
};

// What the log reads of the plug-in's block timing; the plug-in port fills it from the flat calls.
struct QvPerfSource {
    std::function<bool()> enabled;
    std::function<QvPerfBlockStats()> blockStats;
    // Copies the costs (microseconds) from `cursor` on into `into`, advances `cursor`, returns the count.
    std::function<int(std::uint64_t& cursor, std::span<std::int32_t> into)> drainBlockCosts;

    // The plug-in's own timing through the port; the port must outlive whoever reads the source.
    static QvPerfSource ofPlugin(QvPluginPort& port, void* plugin);
};

class QvPerfDiagnostics {
public:
    static constexpr int kCapacity = 4096;
    static constexpr double kWatchdogInterval = 1.0 / 60.0;
    static constexpr double kLogInterval = 1.0;

    // None unless the source is there and its timing is on. Otherwise both timers start.
    static std::unique_ptr<QvPerfDiagnostics> make(QvPerfSource source, QvDiagOutput output = {});

    ~QvPerfDiagnostics() { invalidate(); }
    QvPerfDiagnostics(const QvPerfDiagnostics&) = delete;
    QvPerfDiagnostics& operator=(const QvPerfDiagnostics&) = delete;

    // Stops both timers for good (the plug-in detached, or the facade goes).
    void invalidate();
    bool running() const { return logTimer_.active() || watchdogTimer_.active(); }

    // The element at ⌈q·n⌉ − 1 of an ascending list, kept within the list; 0 for an empty one.
    static std::uint32_t percentile(std::span<const std::uint32_t> sorted, double q);

    // One log line from its values.
    static std::string line(double t, const QvPerfBlockStats& stats, std::span<const std::uint32_t> sorted,
                            double gapSeconds);

private:
    QvPerfDiagnostics(QvPerfSource source, QvDiagOutput output);
    void watchdogTick();
    void logTick();

    QvPerfSource source_;
    QvDiagOutput output_;
    std::uint64_t cursor_ = 0;
    std::array<std::int32_t, kCapacity> costs_{};
    std::array<std::uint32_t, kCapacity> sorted_{};
    foundation::Timer logTimer_;
    foundation::Timer watchdogTimer_;
    double lastWatchdogTick_ = 0.0;
    double maxGapThisSecond_ = 0.0;
};

} // namespace MirelumeApp

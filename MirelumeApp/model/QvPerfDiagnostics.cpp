/*
 * Two main-queue timers share one running maximum. The fast one measures the time between its own
 * ticks and keeps the longest, and the slow one drains the plug-in's block costs, sorts them and
 * writes one line of percentiles with that maximum, then resets it. Objects come only from the
 * factory function, which gives none when the timing is off.
 */
#include "model/QvPerfDiagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace MirelumeApp {

QvPerfSource QvPerfSource::ofPlugin(QvPluginPort& port, void* plugin) {
    QvPluginPort* p = &port;
    return QvPerfSource{
        [p, plugin] { return p->perfDiagEnabled(plugin); },
        [p, plugin] {
            QvPerfBlockStats stats;
            p->perfBlockStats(plugin, &stats.blocks, &stats.overruns, &stats.sampleRate, &stats.blockFrames);
            return stats;
        },
        [p, plugin](std::uint64_t& cursor, std::span<std::int32_t> into) {
            return p->perfDrainBlockCosts(plugin, &cursor, into.data(), static_cast<int>(into.size()));
        }};
}

std::unique_ptr<QvPerfDiagnostics> QvPerfDiagnostics::make(QvPerfSource source, QvDiagOutput output) {
    // Calling an empty std::function throws, so its presence is tested before it is called.
    if (!source.enabled || !source.enabled()) return nullptr;
    return std::unique_ptr<QvPerfDiagnostics>(new QvPerfDiagnostics(std::move(source), std::move(output)));
}

// The watchdog time starts at the present, or the first gap would be measured from 0.
QvPerfDiagnostics::QvPerfDiagnostics(QvPerfSource source, QvDiagOutput output)
    : source_(std::move(source)), output_(std::move(output)), lastWatchdogTick_(QvDiagClock::now()) {
    auto& queue = foundation::MainQueue::main();
    // Both timers die with this object, so their jobs never outlive it.
    watchdogTimer_ = queue.startTimer(kWatchdogInterval, [this] { watchdogTick(); });
    logTimer_ = queue.startTimer(kLogInterval, [this] { logTick(); });
}

void QvPerfDiagnostics::invalidate() {
    logTimer_.cancel();
    watchdogTimer_.cancel();
}

void QvPerfDiagnostics::watchdogTick() {
    const double now = QvDiagClock::now();
    // The normal interval is part of the gap, so an idle main thread reads about 16.7 ms, not 0.
    maxGapThisSecond_ = std::max(maxGapThisSecond_, now - lastWatchdogTick_);
    lastWatchdogTick_ = now;
}

std::uint32_t QvPerfDiagnostics::percentile(std::span<const std::uint32_t> sorted, double q) {
    if (sorted.empty()) return 0;
    const auto n = static_cast<double>(sorted.size());
    // With ten values, q = 0.50 gives ceil(5) - 1 = 4, the fifth value, and q = 0.99 gives
    // ceil(9.9) - 1 = 9, the last. For q = 0 the result is -1, which the clamp lifts to 0 before
    // the unsigned cast.
    const double k = std::ceil(q * n) - 1.0;
    const auto index = static_cast<std::size_t>(std::clamp(k, 0.0, n - 1.0));
    return sorted[index];
}

std::string QvPerfDiagnostics::line(double t, const QvPerfBlockStats& stats,
                                    std::span<const std::uint32_t> sorted, double gapSeconds) {
    const std::uint32_t p80 = percentile(sorted, 0.80);
    // The budget is the block's length in microseconds: 480 frames at 48000 Hz give 10000, so a
    // p80 of 2500 prints 25.0. Without a sample rate both figures stay 0 and nothing is divided by
    // zero.
    const double budget = stats.sampleRate > 0.0
                              ? static_cast<double>(stats.blockFrames) * 1'000'000.0 / stats.sampleRate
                              : 0.0;
    const double budgetPercent = budget > 0.0 ? static_cast<double>(p80) / budget * 100.0 : 0.0;
    char text[320];
    std::snprintf(
        text, sizeof text,
        "QVAUDIODIAG t=%.2fs blocks=%llu sr=%.0f frames=%d p50=%u p80=%u p99=%u max=%u budget%%=%.1f "
        "over=%llu mainGapMs=%.1f",
        t, static_cast<unsigned long long>(stats.blocks), stats.sampleRate, stats.blockFrames,
        percentile(sorted, 0.50), p80, percentile(sorted, 0.99), sorted.empty() ? 0u : sorted.back(),
        budgetPercent, static_cast<unsigned long long>(stats.overruns), gapSeconds * 1000.0);
    return text;
}

void QvPerfDiagnostics::logTick() {
    const QvPerfBlockStats stats = source_.blockStats ? source_.blockStats() : QvPerfBlockStats{};
    // The cursor persists between ticks, so each line covers costs not drained before, at most
    // kCapacity of them.
    const int drained = source_.drainBlockCosts ? source_.drainBlockCosts(cursor_, costs_) : 0;
    // The count bounds the iterators below, so it is held within the arrays.
    const auto n = static_cast<std::size_t>(std::clamp(drained, 0, kCapacity));
    // Costs are microseconds the plug-in never makes negative; read them as the unsigned values they are.
    std::transform(costs_.begin(), costs_.begin() + static_cast<std::ptrdiff_t>(n), sorted_.begin(),
                   [](std::int32_t cost) { return static_cast<std::uint32_t>(cost); });
    std::sort(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(n));
    const double gap = std::exchange(maxGapThisSecond_, 0.0);
    output_.line(line(QvDiagClock::now() - output_.clockStart, stats, std::span(sorted_.data(), n), gap));
}

} // namespace MirelumeApp

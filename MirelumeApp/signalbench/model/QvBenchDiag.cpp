/*
 * Collects per-frame timings into fixed rings and condenses them into one text line about once a
 * second. Region times pile up in `regionTicks` while a frame is drawn; `record` then converts
 * them with the tick and draw times to microseconds, stores them in the current slot and clears
 * the sums. So region times must be added before the `record` of their frame. When a second has
 * passed, `report` takes percentiles from the rings, sends the line to the sink and empties the
 * window.
 */
#include "signalbench/model/QvBenchDiag.h"

#include "signalbench/model/QvCostStats.h"

#include "OrvaneKit/EnumSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace MirelumeApp {

namespace {

std::uint64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened before the multiplication, so it runs in 64 bits: 3 s and 5 ns give
    // 3000000005.
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Rounded to the nearest integer, halves away from zero.
long roundedSize(double value) { return std::isfinite(value) ? std::lround(value) : 0; }

} // namespace

QvBenchDiag::QvBenchDiag(QvBenchDiagSetup setup) : setup_(std::move(setup)) {
    // The first window opens at construction, so the first report comes at least a second later.
    // Without a media clock both readings stay 0 and `record` reaches no report.
    if (setup_.enabled && setup_.mediaTime) windowStart = setup_.mediaTime();
}

bool QvBenchDiag::enabledIn(const QvEnvironment& env) { return envSwitchOn(env, "QV_BENCH_DIAG"); }

bool QvBenchDiag::enabled() {
    static const bool on = enabledIn(processEnvironment());
    return on;
}

QvBenchDiag& QvBenchDiag::shared() {
    static QvBenchDiag* const instance = [] {
        QvBenchDiagSetup setup;
        setup.enabled = enabled();
        setup.hostTime = monotonicNanoseconds;
        setup.microsecondsPerTick = 0.001;
        setup.mediaTime = &QvDiagClock::now;
        setup.diagStart = QvDiagClock::start();
        setup.sink = writeStdoutLine;
        // Made once and kept for the process's life, so that no exit-time destruction races a
        // last frame.
        return new QvBenchDiag(std::move(setup));
    }();
    return *instance;
}

// The switch is tested first, so `shared` is not called, and builds no recorder, while diagnostics
// are off.
QvBenchDiag* QvBenchDiag::active() { return enabled() ? &shared() : nullptr; }

std::uint64_t QvBenchDiag::hostNow() const {
    return setup_.enabled && setup_.hostTime ? setup_.hostTime() : 0;
}

void QvBenchDiag::addRegionTicks(QvBenchDiagRegion region, std::uint64_t ticks) {
    const auto r = static_cast<std::size_t>(OrvaneKit::rawValue(region));
    // Adding lets several timed steps of one region in the same frame sum up. A value past the
    // last region is dropped.
    if (r < regionTicks.size()) regionTicks[r] += ticks;
}

void QvBenchDiag::record(std::uint64_t tickTicks, std::uint64_t drawTicks, bool full, double width,
                         double height) {
    if (!setup_.enabled) return;
    const double k = setup_.microsecondsPerTick;
    const auto slot = static_cast<std::size_t>(head);
    tickRing[slot] = static_cast<float>(static_cast<double>(tickTicks) * k);
    drawRing[slot] = static_cast<float>(static_cast<double>(drawTicks) * k);
    // Totals are kept per frame because a percentile of sums is not the sum of two percentiles.
    totalRing[slot] = tickRing[slot] + drawRing[slot];
    for (std::size_t r = 0; r < regionTicks.size(); ++r) {
        // Every region gets an entry every frame: 0 for those this frame's layout does not time.
        regionRing[r * kFrames + slot] = static_cast<float>(static_cast<double>(regionTicks[r]) * k);
        regionTicks[r] = 0;
    }
    head = (head + 1) % kFrames;
    // `count` stops at 512 while `frames` goes on: after 600 frames in one window the percentiles
    // cover the latest 512, but the line says frames=600.
    count = std::min(count + 1, kFrames);
    ++frames;

    const double now = setup_.mediaTime ? setup_.mediaTime() : 0.0;
    if (now - windowStart < 1.0) return;
    // The window restarts at the present reading, not one second after the old start, so a stall
    // yields a single report: a window opened at 10.0 and closed at 12.7 next reports at 13.7 or
    // later.
    windowStart = now;
    report(full, width, height);
}

void QvBenchDiag::report(bool full, double width, double height) {
    const double since = (setup_.mediaTime ? setup_.mediaTime() : 0.0) - setup_.diagStart;
    char text[512];
    std::snprintf(text, sizeof text,
                  "QVBENCHDIAG %s mode=%s size=%ldx%ld frames=%ld tick_p50_us=%.0f tick_p99_us=%.0f "
                  "draw_p50_us=%.0f draw_p99_us=%.0f total_p99_us=%.0f chrome_renders=%ld",
                  diagStamp(since).c_str(), full ? "full" : "compact", roundedSize(width),
                  roundedSize(height), static_cast<long>(frames), percentile(tickRing.data(), 0.5),
                  percentile(tickRing.data(), 0.99), percentile(drawRing.data(), 0.5),
                  percentile(drawRing.data(), 0.99), percentile(totalRing.data(), 0.99),
                  static_cast<long>(chromeRenders));
    std::string line = text;
    line += " txt_hits=" + std::to_string(textHits) + " txt_misses=" + std::to_string(textMisses);
    // The layout of the frame that triggers the report picks the list, even if earlier frames in
    // the window used the other one.
    const std::span<const QvBenchDiagRegion> regions =
        full ? std::span<const QvBenchDiagRegion>(kBenchDiagFullRegions)
             : std::span<const QvBenchDiagRegion>(kBenchDiagCompactRegions);
    for (QvBenchDiagRegion region : regions) {
        // Each region owns 512 consecutive floats, so region 3 starts at 1536.
        const int base = OrvaneKit::rawValue(region) * kFrames;
        // A string_view need not end in a zero byte, which %s relies on, hence the copy.
        const std::string name(caseName(region));
        std::snprintf(text, sizeof text, " r_%s_p50=%.0f r_%s_p99=%.0f", name.c_str(),
                      percentile(regionRing.data(), 0.5, base), name.c_str(),
                      percentile(regionRing.data(), 0.99, base));
        line += text;
    }
    if (setup_.sink) setup_.sink(line);

    // The rings are overwritten from slot 0 on: the next report covers the frames from here.
    count = 0;
    head = 0;
    frames = 0;
    chromeRenders = 0;
    textHits = 0;
    textMisses = 0;
}

double QvBenchDiag::percentile(const float* values, double p, int base) {
    const int n = count;
    if (n <= 0) return 0.0;
    // Slots 0 to n - 1 are the filled ones: each window starts at slot 0, and once the ring wraps
    // n is 512. Sorting a copy keeps the ring in slot order for later frames.
    std::copy(values + base, values + base + n, scratch.begin());
    QvCostStats::heapSort(std::span<float>(scratch.data(), static_cast<std::size_t>(n)));
    return scratch[static_cast<std::size_t>(QvCostStats::rank(n, p))];
}

} // namespace MirelumeApp

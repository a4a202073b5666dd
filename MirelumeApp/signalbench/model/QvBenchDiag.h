#pragma once
// The bench's self-measurement. With QV_BENCH_DIAG exactly "1" each drawn frame records how long
// the poller's tick, the drawing and each drawing region took, and once a second one QVBENCHDIAG
// line sums up the frames since the last: percentiles in microseconds, chrome renders and text
// cache hits and misses. With it off nothing is measured and no clock is read. One recorder per
// process (`shared`); tests make their own on fake clocks. Main thread only.
#include "signalbench/model/QvBenchDiagRegion.h"
#include "model/QvDiagLines.h"
#include "model/QvEnvironment.h"

#include <array>
#include <cstdint>
#include <functional>

namespace MirelumeApp {

struct QvBenchDiagSetup {
    bool enabled = false;
    // The host clock in ticks, and the length of a tick in microseconds.
    std::function<std::uint64_t()> hostTime;
    double microsecondsPerTick = 0.001;
    // The media clock in seconds, and the reading the lines' t= counts from.
    std::function<double()> mediaTime;
    double diagStart = 0.0;
    QvLineSink sink;
};

class QvBenchDiag {
public:
    static constexpr int kFrames = 512;

    explicit QvBenchDiag(QvBenchDiagSetup setup);
    QvBenchDiag(const QvBenchDiag&) = delete;
    QvBenchDiag& operator=(const QvBenchDiag&) = delete;

    // QV_BENCH_DIAG is exactly "1" in this environment.
    static bool enabledIn(const QvEnvironment& env);
    // The process's switch, read once.
    static bool enabled();
    // The process's recorder: the monotonic clock in nanoseconds, the editor's diagnostic clock,
    // standard output.
    static QvBenchDiag& shared();
    // The process's recorder while diagnostics are on, else null (and nothing is made).
    static QvBenchDiag* active();

    bool isEnabled() const { return setup_.enabled; }
    // A reading of the host clock (0, and no reading, while off).
    std::uint64_t hostNow() const;
    void addRegionTicks(QvBenchDiagRegion region, std::uint64_t ticks);
    void countChromeRender() { ++chromeRenders; }
    void countTextHit() { ++textHits; }
    void countTextMiss() { ++textMisses; }

    // One drawn frame: the tick's and the drawing's host-time ticks, the layout and the canvas
    // size. A second after the last report, reports and starts afresh.
    void record(std::uint64_t tickTicks, std::uint64_t drawTicks, bool full, double width, double height);

    std::array<float, kFrames> tickRing{};
    std::array<float, kFrames> drawRing{};
    std::array<float, kFrames> totalRing{};
    std::array<float, kBenchDiagRegionCount * kFrames> regionRing{};
    std::array<std::uint64_t, kBenchDiagRegionCount> regionTicks{};
    std::array<float, kFrames> scratch{};
    int count = 0;
    int head = 0;
    int frames = 0;
    int chromeRenders = 0;
    int textHits = 0;
    int textMisses = 0;
    double windowStart = 0.0;

private:
    void report(bool full, double width, double height);
    // The nearest-rank p-percentile of the frames in the window, read from `values` at `base`.
    double percentile(const float* values, double p, int base = 0);

    QvBenchDiagSetup setup_;
};

// Times one drawing step into a region of a recorder; with no recorder it reads no clock.
class QvBenchRegionTimer {
public:
    QvBenchRegionTimer(QvBenchDiag* diag, QvBenchDiagRegion region)
        : diag_(diag && diag->isEnabled() ? diag : nullptr), region_(region),
          start_(diag_ ? diag_->hostNow() : 0) {}
    ~QvBenchRegionTimer() {
        if (diag_) diag_->addRegionTicks(region_, diag_->hostNow() - start_);
    }
    QvBenchRegionTimer(const QvBenchRegionTimer&) = delete;
    QvBenchRegionTimer& operator=(const QvBenchRegionTimer&) = delete;

private:
    QvBenchDiag* diag_;
    QvBenchDiagRegion region_;
    std::uint64_t start_;
};

} // namespace MirelumeApp

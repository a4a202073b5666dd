// The Signal Bench's per-frame value types, each as a display frame runs it on the main thread:
// the block costs' percentiles over 600 costs (a fresh unsorted copy each time), one scope trace
// update over a 2048-sample window, one goniometer capture of 256 points, and one frame recorded
// by the self-measurement without a report.
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvCostStats.h"
#include "signalbench/model/QvGonioHistory.h"
#include "signalbench/model/QvScopeSmoother.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace MirelumeApp;

std::array<float, 2048> sineWindow(double period, float amplitude, double phase) {
    std::array<float, 2048> s{};
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude *
               static_cast<float>(std::sin(6.283185307179586 * (static_cast<double>(i) + phase) / period));
    return s;
}

void BM_CostPercentiles600(benchmark::State& state) {
    std::array<float, 600> costs{};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> micros(80, 1400);
    for (float& c : costs) c = static_cast<float>(micros(random));
    std::array<float, 600> scratch{};
    for (auto _ : state) {
        scratch = costs;
        QvCostStats::heapSort(scratch);
        const float p50 = scratch[static_cast<std::size_t>(QvCostStats::rank(600, 0.5))];
        const float p99 = scratch[static_cast<std::size_t>(QvCostStats::rank(600, 0.99))];
        benchmark::DoNotOptimize(p50 + p99);
    }
}
BENCHMARK(BM_CostPercentiles600);

void BM_ScopeSmootherUpdate2048(benchmark::State& state) {
    // Two windows of a steady tone a little apart, as successive frames see it.
    const std::array<float, 2048> a = sineWindow(97.3, 0.7f, 0.0), b = sineWindow(97.3, 0.7f, 800.0);
    QvScopeSmoother scope;
    bool flip = false;
    for (auto _ : state) {
        scope.update(flip ? a : b, 2048, 1 / 60.0);
        flip = !flip;
        benchmark::DoNotOptimize(scope.points.data());
    }
}
BENCHMARK(BM_ScopeSmootherUpdate2048);

void BM_GonioHistoryCapture256(benchmark::State& state) {
    const std::array<float, 2048> left = sineWindow(97.3, 0.7f, 0.0), right = sineWindow(61.1, 0.5f, 13.0);
    QvGonioHistory gonio;
    for (auto _ : state) {
        // A step of 0.03 s makes every call a capture.
        const bool captured = gonio.update(left, right, 2048, 256, 0.03);
        benchmark::DoNotOptimize(captured);
    }
}
BENCHMARK(BM_GonioHistoryCapture256);

void BM_BenchDiagRecordWithoutReport(benchmark::State& state) {
    QvBenchDiagSetup setup;
    setup.enabled = true;
    setup.hostTime = [] { return std::uint64_t{0}; };
    // The media clock stands still, so the window never closes and no line is built.
    setup.mediaTime = [] { return 5.0; };
    setup.sink = [](const std::string&) {};
    auto diag = std::make_unique<QvBenchDiag>(setup);
    std::uint64_t tick = 1000;
    for (auto _ : state) {
        diag->addRegionTicks(QvBenchDiagRegion::chain, 4000);
        diag->addRegionTicks(QvBenchDiagRegion::spectrum, 2500);
        diag->record(tick, 2 * tick, false, 1280, 760);
        tick = (tick + 7) % 5000;
    }
    benchmark::DoNotOptimize(diag->frames);
}
BENCHMARK(BM_BenchDiagRecordWithoutReport);

} // namespace

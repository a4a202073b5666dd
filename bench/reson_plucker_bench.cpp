// Plucker cost per 24-sample call while its burst plays; items are samples (real time is 48000 per
// second).
#include "reson/Plucker.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {
void BM_ResonPlucker(benchmark::State& state) {
    reson::Plucker plucker;
    plucker.Init();
    std::array<float, 24> out{};
    int64_t calls = 0;
    for (auto _ : state) {
        // Retrigger every second of audio so the noise burst and the comb keep running.
        if (calls++ % 2000 == 0) plucker.Trigger(55.0f / 48000.0f, 0.2f, 0.3f);
        plucker.Process(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * out.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonPlucker);
} // namespace

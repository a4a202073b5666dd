// State-variable filter cost per 24-sample block; items are samples (real time is 48000 per second).
#include "dspkit/Svf.h"
#include "dspkit/Tangent.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {
void BM_DspkitSvf(benchmark::State& state) {
    dspkit::Svf filter;
    filter.SetGR(dspkit::TanAccurate(0.05f), 0.7f);
    std::array<float, 24> buffer{};
    for (auto _ : state) {
        buffer[0] = 1.0f;
        filter.ProcessLowPass(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * buffer.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DspkitSvf);
} // namespace

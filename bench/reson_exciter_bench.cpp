// Struck and blown exciter cost per 24-sample call, per model (0 mallet .. 4 noise); items are
// samples (real time is 48000 per second).
#include "reson/Exciter.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {
void BM_ResonExciter(benchmark::State& state) {
    reson::Exciter exciter;
    exciter.Init();
    exciter.SetModel(static_cast<int32_t>(state.range(0)));
    exciter.SetParameter(0.7f);
    exciter.SetTimbre(0.6f);
    std::array<float, 24> out{};
    uint8_t flags = reson::Exciter::kRisingEdge | reson::Exciter::kGate;
    for (auto _ : state) {
        exciter.Process(flags, out.data(), out.size());
        flags = reson::Exciter::kGate;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * out.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonExciter)->ArgName("model")->DenseRange(0, 4);
} // namespace

// Modal resonator cost per 24-sample call, by number of modes; items are samples (real time is
// 48000 per second).
#include "reson/Resonator.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {
void BM_ResonResonator(benchmark::State& state) {
    reson::Resonator resonator;
    resonator.Init();
    resonator.SetFrequency(110.0f / 48000.0f);
    resonator.SetResolution(static_cast<int32_t>(state.range(0)));
    std::array<float, 24> in{}, out{}, aux{};
    in[0] = 1.0f;
    for (auto _ : state) {
        resonator.Process(in.data(), out.data(), aux.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(aux.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * in.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonResonator)->Arg(12)->Arg(60);
} // namespace

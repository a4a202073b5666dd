// Dispersive and plain string cost per 24-sample call; items are samples (real time is 48000 per
// second).
#include "reson/String.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {
void BM_ResonString(benchmark::State& state) {
    const bool dispersive = state.range(0) != 0;
    reson::String string;
    string.Init(dispersive);
    string.SetFrequency(220.0f / 48000.0f);
    string.SetDispersion(dispersive ? 0.5f : 0.0f);
    string.SetDamping(0.8f);
    std::array<float, 24> in{}, out{}, aux{};
    in[0] = 1.0f;
    for (auto _ : state) {
        string.Process(in.data(), out.data(), aux.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(aux.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * in.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonString)->ArgName("dispersive")->Arg(0)->Arg(1);

// The worst case for the loop's settings: the pitch moves on every call (a fast vibrato), so the
// line's tuning is worked out anew each time instead of being kept from the call before. Args:
// the dispersion in hundredths (0: the plain string; above 75 the delay jitters).
void BM_ResonStringRetunedEveryCall(benchmark::State& state) {
    const float dispersion = static_cast<float>(state.range(0)) / 100.0f;
    reson::String string;
    string.Init(dispersion != 0.0f);
    string.SetDispersion(dispersion);
    string.SetDamping(0.8f);
    std::array<float, 24> in{}, out{}, aux{};
    in[0] = 1.0f;
    float cents = 0.0f;
    for (auto _ : state) {
        cents = cents >= 20.0f ? -20.0f : cents + 1.0f;
        string.SetFrequency(220.0f / 48000.0f * (1.0f + cents / 1731.0f));
        string.Process(in.data(), out.data(), aux.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(aux.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * in.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonStringRetunedEveryCall)->ArgName("dispersion")->Arg(0)->Arg(50)->Arg(90);
} // namespace

// String synth chorus cost per 24-sample call; items are samples (real time is 48000 per second).
#include "reson/Chorus.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {
void BM_ResonChorus(benchmark::State& state) {
    std::vector<int16_t> memory(reson::Chorus::kMemorySize);
    reson::Chorus chorus;
    chorus.Init(memory.data());
    chorus.SetAmount(0.5f);
    chorus.SetDepth(200.0f);
    std::array<float, 24> left{}, right{};
    // Written once: the loop never refills the buffers, so what Process leaves in them is the next
    // call's input.
    left[0] = 0.5f;
    for (auto _ : state) {
        chorus.Process(left.data(), right.data(), left.size());
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(left.size()));
    // One call is 24 / 48000 = 0.5 ms of audio, so 2000 calls count as one second; as a rate, 100
    // means a hundred times faster than real time.
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * left.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonChorus);
} // namespace

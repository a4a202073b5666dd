// Resonator plate reverb cost per 24-sample stereo call; items are frames (real time is 48000 per
// second).
#include "reson/Reverb.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {
void BM_ResonReverb(benchmark::State& state) {
    // Declared before the reverb, which gets a raw pointer to it, so the storage outlives its
    // user.
    std::vector<int16_t> memory(reson::Reverb::kMemorySize, 0);
    reson::Reverb reverb;
    reverb.Init(memory.data());
    reverb.SetAmount(0.5f);
    reverb.SetDiffusion(0.625f);
    reverb.SetTime(0.8f);
    reverb.SetInputGain(0.2f);
    reverb.SetLowPass(0.6f);
    std::array<float, 24> left{}, right{};
    for (auto _ : state) {
        // Renewed on each call because Process has no separate output buffer: the other 23 samples
        // still hold what the last call left, while the first is a fresh 0.5, 2000 times per
        // second of audio.
        left[0] = right[0] = 0.5f;
        reverb.Process(left.data(), right.data(), left.size());
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(left.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * left.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonReverb);
} // namespace

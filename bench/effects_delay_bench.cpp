// Delay throughput in frames per second at 48 kHz, 256-frame blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "effects/OrvaneDelay.h"

namespace {

constexpr int32_t kBlock = 256;

// The generator wraps modulo 2^32, and its top 24 bits fit a float exactly, giving values from
// -0.5 up to but not including 0.5. Seed 1 first becomes 1015568748, shifted to 3967065, which
// yields about -0.264. The same seed repeats the same noise.
void FillNoise(std::vector<float>& x, uint32_t seed) {
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
}

// range(0): 0 plain, 1 ping-pong with the tone filter, 2 a time change every block (crossfades).
void BM_OrvaneDelay(benchmark::State& state) {
    const auto variant = state.range(0);
    OrvaneDelay delay;
    delay.init(48000.0);
    OrvaneDelay::BlockSettings settings;
    settings.mix = 0.4f;
    settings.feedback = 0.7f;
    settings.timePosition = 0.45f;
    settings.pingPong = variant == 1;
    settings.tone = variant == 1 ? -0.4f : 0.0f;
    std::vector<float> source(kBlock * 64), left(kBlock), right(kBlock);
    FillNoise(source, 1);
    size_t offset = 0;
    int64_t block = 0;
    for (auto _ : state) {
        if (variant == 2) settings.timePosition = (block++ % 2) ? 0.45f : 0.5f;
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), kBlock, left.begin());
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), kBlock, right.begin());
        // The source holds 64 whole blocks, 16384 samples, so the offset goes from 16128 back to 0
        // and the copies never read past the end.
        offset = (offset + kBlock) % source.size();
        // When updateBlock returns false, the iteration times only the copies and the update.
        if (delay.updateBlock(settings)) delay.process(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    // Counts stereo frames, 256 per iteration, not samples per channel added together.
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_OrvaneDelay)->Arg(0)->Arg(1)->Arg(2)->ArgName("variant");

} // namespace

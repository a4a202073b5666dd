// Resonance tamer throughput in frames per second at 48 kHz, 256-frame blocks, per stage mask
// (2 multiband, 4 spectral, 6 both).
#include <benchmark/benchmark.h>

#include <memory>
#include <algorithm>
#include <vector>

#include "effects/ResonanceTamer.h"

namespace {

constexpr int32_t kTamerBlock = 256;

void BM_ResonanceTamer(benchmark::State& state) {
    auto tamer = std::make_unique<Orvane::ResonanceTamer>();
    tamer->Prepare(48000.0);
    tamer->SetMask(static_cast<uint32_t>(state.range(0)));
    std::vector<float> source(kTamerBlock * 64), left(kTamerBlock), right(kTamerBlock);
    // A fixed seed gives each mask the same noise, so the three results differ by the stages
    // enabled and not by the input.
    uint32_t seed = 1;
    for (float& v : source) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    size_t offset = 0;
    for (auto _ : state) {
        // Both channels are refilled from the source before each call, so a block does not depend
        // on what Process left in the buffers.
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), kTamerBlock, left.begin());
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), kTamerBlock, right.begin());
        // The source holds 16384 samples: after the last block at 16128 the sum is 16384, which
        // wraps to 0.
        offset = (offset + kTamerBlock) % source.size();
        tamer->Process(left.data(), right.data(), kTamerBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kTamerBlock);
}
BENCHMARK(BM_ResonanceTamer)->Arg(2)->Arg(4)->Arg(6)->ArgName("mask");

} // namespace

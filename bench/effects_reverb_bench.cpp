// Reverb throughput in frames per second, 256-frame blocks: at 48 kHz (full rate) and at 96 kHz,
// where the core runs at half rate.
#include <benchmark/benchmark.h>

#include <memory>
#include <algorithm>
#include <vector>

#include "effects/PlateReverb.h"

namespace {

// The noise source is 64 blocks of this length, so the offset steps through whole blocks and wraps
// to exactly 0 without a copy running past the end.
constexpr uint64_t kReverbBlock = 256;

void BM_PlateReverb(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    auto reverb = std::make_unique<Orvane::PlateReverb>();
    reverb->Prepare(rate);
    reverb->SetMix(0.5f);
    std::vector<float> source(kReverbBlock * 64), left(kReverbBlock), right(kReverbBlock);
    uint32_t seed = 1;
    for (float& v : source) {
        seed = seed * 1664525u + 1013904223u;
        // The shift keeps 24 bits, which a float holds exactly, so samples lie in [-0.5, 0.5). The
        // first seed, 1015568748, gives 3967065, then about 0.236, then -0.264.
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    size_t offset = 0;
    for (auto _ : state) {
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), kReverbBlock, left.begin());
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), kReverbBlock, right.begin());
        offset = (offset + kReverbBlock) % source.size();
        reverb->Process(left.data(), right.data(), kReverbBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    // A stereo frame counts as one item, not two, so the reported rate is in frames.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kReverbBlock));
}
BENCHMARK(BM_PlateReverb)->Arg(48000)->Arg(96000)->ArgName("rate");

} // namespace

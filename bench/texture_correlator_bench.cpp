// The stretch heads' similarity search: the work of one 32-frame sub-block for three heads
// ((size / 4) + 16 candidates each at the largest search, 1664 bits). Items are samples, so
// 48000 items per second is real time; the popcount counter shows the search's raw rate.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "texture/Correlator.h"

namespace {

void BM_CorrelatorSubBlockThreeHeads(benchmark::State& state) {
    constexpr int32_t kSearchSize = 1664;
    constexpr int32_t kHeads = 3;
    constexpr int32_t kPerSubBlock = kSearchSize / 4 + 16;
    std::array<uint32_t, texture::kCorrelatorWords> bits{};
    uint32_t x = 12345;
    for (uint32_t& word : bits) word = x = x * 1664525u + 1013904223u;
    texture::Correlator correlators[kHeads];
    for (texture::Correlator& c : correlators) {
        c.Init(bits.data(), bits.data() + texture::kCorrelatorSourceWords);
        c.StartSearch(kSearchSize, 0, 81920);
    }
    for (auto _ : state) {
        for (texture::Correlator& c : correlators) {
            if (c.done()) c.StartSearch(kSearchSize, 0, 81920);
            for (int32_t i = 0; i < kPerSubBlock; ++i) c.EvaluateNextCandidate();
            benchmark::DoNotOptimize(c.bestMatch());
        }
    }
    state.SetItemsProcessed(state.iterations() * 32);
    state.counters["popcounts"] = benchmark::Counter(static_cast<double>(state.iterations()) * kHeads *
                                                         kPerSubBlock * (kSearchSize / 32),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CorrelatorSubBlockThreeHeads);

} // namespace

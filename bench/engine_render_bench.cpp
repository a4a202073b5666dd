// Whole-engine rendering cost per host block size, at 48 kHz.
#include "orvane.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
void BM_EngineRender(benchmark::State& state) {
    const int32_t block = static_cast<int32_t>(state.range(0));
    OrvaneEngine* engine = orve_create(block, 48000.0);
    std::vector<float> left(block), right(block);
    for (auto _ : state) {
        orve_render(engine, nullptr, left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block); // frames per second
    orve_destroy(engine);
}
BENCHMARK(BM_EngineRender)->Arg(64)->Arg(512);
} // namespace

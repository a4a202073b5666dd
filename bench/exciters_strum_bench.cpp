// Strum exciter cost with all eight bursts sounding, per block size, at 48 kHz (items = samples).
#include "exciters/StrumExciter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// range(0): block size; range(1): 1 replays the output history, 0 plays noise.
void BM_StrumExciterEightBursts(benchmark::State& state) {
    const auto block = static_cast<int32_t>(state.range(0));
    const bool replay = state.range(1) != 0;
    auto strum = std::make_unique<Orvane::StrumExciter>();
    strum->init(48000.0);
    strum->setCharacter(1.0f, 30.0f, 3.0f, 350.0f, 35.0f, 4.0f, !replay);
    std::vector<float> left(static_cast<std::size_t>(block)), right(left.size()), out(left.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.3f * static_cast<float>(i % 17) - 2.0f;
    for (std::size_t i = 0; i < strum->historyLength(); i += left.size()) {
        strum->pushHistory(left.data(), right.data(), block);
    }
    int32_t step = 0;
    for (auto _ : state) {
        // Keep every burst slot busy: top up as bursts finish.
        while (strum->activeBurstCount() + strum->pendingStrums() < Orvane::StrumExciter::kMaxBursts &&
               strum->queueStrum(0.13f * static_cast<float>(step++ % 8), 0.8f)) {
        }
        strum->render(out.data(), block, 0.8f);
        strum->pushHistory(left.data(), right.data(), block);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_StrumExciterEightBursts)->Args({64, 0})->Args({64, 1})->Args({512, 0})->Args({512, 1});

} // namespace

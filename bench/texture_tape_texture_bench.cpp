// The whole tape stage at 48 kHz, stereo 16-bit tape, three heads enabled, 256-frame calls, per
// engine (0 granular, 1 looping delay, 2 stretch, 3 spectral), in frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "texture/TapeTexture.h"

namespace {

constexpr int32_t kTapeTextureBlock = 256;
constexpr float kTapeTextureRate = 48000.0f;

void BM_TapeTexture(benchmark::State& state) {
    auto tape = std::make_unique<Orvane::TapeTexture>();
    tape->Init(kTapeTextureRate, 6.0f);
    tape->PublishConfiguration(0, static_cast<int32_t>(state.range(0)));
    tape->Init(kTapeTextureRate, 6.0f);
    for (int32_t h = 0; h < 3; ++h) tape->headEnabled[h] = true;
    tape->headSpeed[1] = 50.0f;
    tape->headPitch[2] = 7.0f;
    tape->cloudFeedback = 0.4f;
    tape->cloudTone = -0.2f;

    std::vector<float> inLeft(kTapeTextureBlock), inRight(kTapeTextureBlock), outLeft(kTapeTextureBlock),
        outRight(kTapeTextureBlock);
    int64_t frame = 0;
    auto fill = [&] {
        for (int32_t i = 0; i < kTapeTextureBlock; ++i, ++frame) {
            const auto t = static_cast<float>(frame) / kTapeTextureRate;
            inLeft[static_cast<size_t>(i)] =
                0.4f * std::sin(6.2831853f * 220.0f * t) + 0.1f * std::sin(6.2831853f * 1310.0f * t);
            inRight[static_cast<size_t>(i)] = 0.4f * std::sin(6.2831853f * 221.5f * t);
        }
    };
    // Three seconds of recording first, so the heads read sound rather than silence.
    for (int32_t call = 0; call < 3 * 48000 / kTapeTextureBlock; ++call) {
        fill();
        tape->Process(inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), kTapeTextureBlock);
    }
    fill();
    for (auto _ : state) {
        tape->Process(inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), kTapeTextureBlock);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTapeTextureBlock);
}
BENCHMARK(BM_TapeTexture)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("engine");

} // namespace

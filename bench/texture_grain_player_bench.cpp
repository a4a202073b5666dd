// One granular head over a 16-bit stereo tape in 32-frame blocks, at full density (up to 32 live
// grains, most of them on linear reads); items are stereo frames (real time is 48000 per second).
#include "texture/AudioBuffer.h"
#include "texture/GrainPlayer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
void BM_TextureGrainPlayerDenseCloud(benchmark::State& state) {
    using texture::AudioBuffer;
    using texture::Resolution;
    constexpr int32_t kRing = 48000 * 4;
    std::vector<int16_t> left(kRing + texture::kInterpolationTail),
        right(kRing + texture::kInterpolationTail);
    std::vector<int16_t> tailLeft(texture::kCrossfadeTailSize), tailRight(texture::kCrossfadeTailSize);
    AudioBuffer<Resolution::Linear16> views[2];
    views[0].Init(left.data(), kRing, tailLeft.data());
    views[1].Init(right.data(), kRing, tailRight.data());
    std::vector<float> signal(kRing);
    for (int32_t i = 0; i < kRing; ++i)
        signal[static_cast<size_t>(i)] = 0.4f * std::sin(0.02f * static_cast<float>(i));
    views[0].WriteFade(signal.data(), kRing, 1, true);
    views[1].WriteFade(signal.data(), kRing, 1, true);

    texture::GrainPlayer player;
    player.Init(2);
    texture::Parameters p;
    p.overlap = 1.0f;
    p.size = 0.4f;
    p.pitch = 3.0f;
    p.windowShape = 0.8f;
    p.stereoSpread = 0.7f;
    p.position = 0.3f;
    p.jitterSpan = 0.1f;
    constexpr int kBlock = 32;
    std::vector<float> output(2 * kBlock);
    for (auto _ : state) {
        player.Play(views, p, output.data(), kBlock);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_TextureGrainPlayerDenseCloud);
} // namespace

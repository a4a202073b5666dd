// The phase vocoder as the texture engine drives it: 32-frame stereo sub-blocks, each followed by
// Buffer, with every spectral stage engaged; items are stereo frames (real time is 48000 per second).
#include "texture/PhaseVocoder.h"
#include "texture/SineTables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
void BM_TexturePhaseVocoder(benchmark::State& state) {
    using texture::PhaseVocoder;
    std::vector<float> area0(PhaseVocoder::kWorkAreaBytes / sizeof(float));
    std::vector<float> area1(PhaseVocoder::kWorkAreaBytes / sizeof(float));
    void* areas[2] = {area0.data(), area1.data()};
    const uint64_t sizes[2] = {PhaseVocoder::kWorkAreaBytes, PhaseVocoder::kWorkAreaBytes};
    PhaseVocoder vocoder;
    vocoder.Init(areas, sizes, texture::lut_sine_window_4096.data(), 4096, 2, 16, 48000.0f);

    texture::Parameters p;
    p.position = 0.4f;
    p.pitch = 5.0f;
    p.refreshRate = 0.3f;
    p.quantization = 0.7f;
    p.phaseRandomization = 0.3f;
    p.warp = 0.6f;
    constexpr int kBlock = 32;
    std::vector<float> input(2 * 4096), output(2 * kBlock);
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0.3f * std::sin(0.013f * static_cast<float>(i));
    size_t offset = 0;
    for (auto _ : state) {
        vocoder.Process(p, &input[offset], output.data(), kBlock);
        vocoder.Buffer();
        offset = (offset + 2 * kBlock) % input.size();
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_TexturePhaseVocoder);
} // namespace

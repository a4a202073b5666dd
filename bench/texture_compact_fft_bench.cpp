// The spectral engine's 4096-point real FFT: one direct plus one inverse transform per iteration,
// the pair each channel runs per 1024-sample hop; items are input samples of a hop.
#include "texture/CompactFft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
void BM_TextureCompactFftRoundTrip(benchmark::State& state) {
    dspkit::TextureFft fft;
    std::vector<float> signal(4096), time(4096), spectrum(4096);
    for (size_t i = 0; i < signal.size(); ++i) signal[i] = std::sin(0.01f * static_cast<float>(i));
    for (auto _ : state) {
        time = signal;
        fft.Direct(time.data(), spectrum.data());
        fft.Inverse(spectrum.data(), time.data());
        benchmark::DoNotOptimize(time.data());
    }
    // One round trip per hop of 1024 samples.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TextureCompactFftRoundTrip);
} // namespace

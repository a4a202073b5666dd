// Tape recording and reading cost, in samples per second (48 kHz is real time for one channel).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TextureBenchTape.h"
#include "texture/AudioBuffer.h"

namespace {

// Times recording 32-sample blocks to a one-channel tape and reading them back through Hermite
// interpolation, each for the Linear16 and MuLaw8 resolutions. BenchTape owns the sample memory,
// the crossfade tail and the view over both. The write benchmark records the same block over and
// over; the read benchmark records first and then only reads.
constexpr int32_t kTapeBlock = 32;

template <texture::Resolution kResolution> struct BenchTape {
    using View = texture::AudioBuffer<kResolution>;
    BenchTape() : memory(kTapeSize + texture::kInterpolationTail), tail(texture::kCrossfadeTailSize) {
        view.Init(memory.data(), kTapeSize, tail.data());
        for (int32_t i = 0; i < kTapeBlock; ++i) input[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
    std::vector<typename View::Sample> memory;
    std::vector<int16_t> tail;
    View view;
    float input[kTapeBlock];
};

template <texture::Resolution kResolution> void BM_TapeWrite(benchmark::State& state) {
    BenchTape<kResolution> tape;
    for (auto _ : state) {
        tape.view.WriteFade(tape.input, kTapeBlock, 1, true);
        // Nothing reads the recorded samples, so this makes the compiler treat the memory as
        // observed and keep the writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTapeBlock);
}
BENCHMARK(BM_TapeWrite<texture::Resolution::Linear16>);
BENCHMARK(BM_TapeWrite<texture::Resolution::MuLaw8>);

template <texture::Resolution kResolution> void BM_TapeHermiteRead(benchmark::State& state) {
    BenchTape<kResolution> tape;
    for (int32_t i = 0; i < kTapeSize / kTapeBlock; ++i) tape.view.WriteFade(tape.input, kTapeBlock, 1, true);
    int64_t position = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int32_t i = 0; i < kTapeBlock; ++i) {
            // 5000 / 4096 is about 1.22 tape samples per output sample, so a block advances about
            // 39 samples.
            position += 5000; // a little above unity speed in 12-bit fixed point
            // The low 12 bits are widened to a 16-bit fraction: position 5000 gives sample 1 and
            // remainder 904, passed as 14464.
            sum += tape.view.ReadHermite(static_cast<int32_t>(position >> 12),
                                         static_cast<uint16_t>((position & 0xFFF) << 4));
        }
        if (position > (int64_t{kTapeSize} << 12)) position = 0;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTapeBlock);
}
BENCHMARK(BM_TapeHermiteRead<texture::Resolution::Linear16>);
BENCHMARK(BM_TapeHermiteRead<texture::Resolution::MuLaw8>);

} // namespace

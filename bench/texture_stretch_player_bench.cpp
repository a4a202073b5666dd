// Time-stretch cost per 32-frame sub-block, as the texture engine drives it (load the search,
// score a slice of candidates, play), stereo 16-bit tape, in frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TextureBenchTape.h"
#include "texture/StretchVoice.h"

namespace {

struct StretchPlayerTape {
    using View = texture::AudioBuffer<texture::Resolution::Linear16>;
    StretchPlayerTape()
        : left(kTapeSize + texture::kInterpolationTail), right(kTapeSize + texture::kInterpolationTail),
          tails(2 * texture::kCrossfadeTailSize) {
        views[0].Init(left.data(), kTapeSize, tails.data());
        views[1].Init(right.data(), kTapeSize, tails.data() + texture::kCrossfadeTailSize);
        std::vector<float> input(kTapeSize);
        for (int32_t i = 0; i < kTapeSize; ++i) {
            input[static_cast<size_t>(i)] = 0.4f * std::sin(0.013f * i) + 0.2f * std::sin(0.0517f * i);
        }
        views[0].WriteFade(input.data(), kTapeSize, 1, true);
        views[1].WriteFade(input.data(), kTapeSize, 1, true);
    }
    std::vector<int16_t> left, right, tails;
    View views[2];
};

// Arg: the cloud size (0 = 128-sample windows, 100 = 4096-sample windows), pitch +5 semitones.
void BM_StretchPlayer(benchmark::State& state) {
    StretchPlayerTape tape;
    texture::StretchVoice voice;
    voice.Init(2);
    texture::Parameters p;
    p.position = 0.3f;
    p.size = static_cast<float>(state.range(0)) / 100.0f;
    p.pitch = 5.0f;
    float out[64];
    for (auto _ : state) {
        voice.player.LoadCorrelator(tape.views);
        voice.player.RunSearchSlice();
        voice.player.Play(tape.views, p, out, 32);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_StretchPlayer)->Arg(0)->Arg(50)->Arg(100);

} // namespace

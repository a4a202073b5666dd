// Looping-delay head cost per 32-frame sub-block, stereo 16-bit tape, in frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TextureBenchTape.h"
#include "texture/LoopPlayer.h"

namespace {

// Times one looping-delay head reading a prefilled stereo tape. LoopPlayerTape owns the sample
// memory and the two channel views over it, fills both channels once in its constructor, and must
// stay alive while the player reads through those views. The timed loop records nothing itself; it
// only moves the position and calls Play.
struct LoopPlayerTape {
    using View = texture::AudioBuffer<texture::Resolution::Linear16>;
    LoopPlayerTape()
        : left(kTapeSize + texture::kInterpolationTail), right(kTapeSize + texture::kInterpolationTail),
          tails(2 * texture::kCrossfadeTailSize) {
        views[0].Init(left.data(), kTapeSize, tails.data());
        // Both channels share one tails vector, left in the first half and right in the second,
        // hence its doubled size.
        views[1].Init(right.data(), kTapeSize, tails.data() + texture::kCrossfadeTailSize);
        std::vector<float> input(kTapeSize);
        for (int32_t i = 0; i < kTapeSize; ++i) input[static_cast<size_t>(i)] = 0.5f * std::sin(0.01f * i);
        views[0].WriteFade(input.data(), kTapeSize, 1, true);
        views[1].WriteFade(input.data(), kTapeSize, 1, true);
    }
    std::vector<int16_t> left, right, tails;
    View views[2];
};

// Arg 0: recording with the delay gliding; 1: recording while crossfading back and forth;
// 2: frozen loop at +7 semitones.
void BM_LoopPlayer(benchmark::State& state) {
    LoopPlayerTape tape;
    texture::LoopPlayer player;
    player.Init(2, state.range(0) == 1);
    texture::Parameters p;
    p.size = 0.3f;
    p.pitch = 7.0f;
    p.freeze = state.range(0) == 2;
    float out[64];
    int64_t block = 0;
    for (auto _ : state) {
        // Blocks 1 to 7 use 0.2, blocks 8 to 15 use 0.7, blocks 16 to 23 use 0.2 again.
        p.position = (++block / 8) % 2 == 0 ? 0.2f : 0.7f;
        player.Play(tape.views, p, out, 32);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_LoopPlayer)->Arg(0)->Arg(1)->Arg(2);

} // namespace

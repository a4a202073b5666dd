#include "texture/AudioBuffer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TapeTestSupport.h"

namespace {

using texture::AudioBuffer;
using texture::Resolution;
using Linear = AudioBuffer<Resolution::Linear16>;
using MuLaw = AudioBuffer<Resolution::MuLaw8>;

constexpr int32_t kSize = 1024;

struct LinearTape {
    LinearTape() : memory(kSize + texture::kInterpolationTail, 0), tail(texture::kCrossfadeTailSize, 0) {
        view.Init(memory.data(), kSize, tail.data());
    }
    void Write(std::vector<float> input, bool write = true) {
        view.WriteFade(input.data(), static_cast<int32_t>(input.size()), 1, write);
    }
    std::vector<int16_t> memory;
    std::vector<int16_t> tail;
    Linear view;
};

TEST(AudioBuffer, InitFillsTheMemoryWithSilence) {
    std::vector<int16_t> words(64 + 8, 1234);
    std::vector<uint8_t> bytes(64 + 8, 0);
    std::vector<int16_t> tail(texture::kCrossfadeTailSize);
    Linear linear;
    MuLaw muLaw;
    linear.Init(words.data(), 64, tail.data());
    muLaw.Init(bytes.data(), 64, tail.data());
    for (int16_t w : words) EXPECT_EQ(w, 0);
    for (uint8_t b : bytes) EXPECT_EQ(b, 127);
    EXPECT_EQ(linear.writeHead(), 0);
    EXPECT_EQ(muLaw.size(), 64);
    EXPECT_EQ(muLaw.ReadLinear(5, 0x8000), 0.0f);
}

// The fast path (no crossfade, away from the ring ends) scales by 32767, the general path by
// 32768; both clip to the 16-bit range and truncate toward zero.
TEST(AudioBuffer, StoredValuesOnBothWritePaths) {
    struct Case {
        float x;
        int16_t fast;
        int16_t general;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.0f, 32767, 32767}, {-1.0f, -32767, -32768}, {0.5f, 16383, 16384}, {-0.5f, -16383, -16384},
        {2.0f, 32767, 32767}, {-3.0f, -32768, -32768}, {0.0f, 0, 0},         {1e-5f, 0, 0},
        {inf, 32767, 32767},  {-inf, -32768, -32768},  {nan, 0, 0},
    };
    for (const Case& c : cases) {
        LinearTape general;
        general.Write({c.x}); // write head 0: general path
        EXPECT_EQ(general.memory[0], c.general) << c.x;

        LinearTape fast;
        fast.Write(std::vector<float>(8, 0.0f)); // leave the interpolation-tail zone
        fast.Write({c.x, c.x, c.x});
        EXPECT_EQ(fast.memory[8], c.fast) << c.x;
        EXPECT_EQ(fast.memory[10], c.fast) << c.x;
        EXPECT_EQ(fast.view.writeHead(), 11);
    }
}

TEST(AudioBuffer, WritingTheFirstEightSamplesAlsoWritesTheInterpolationTail) {
    LinearTape tape;
    std::vector<float> ramp(kSize + 4);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 64) / 64.0f - 0.5f;
    tape.Write(ramp);
    EXPECT_EQ(tape.view.writeHead(), 4); // wrapped once
    for (int32_t i = 0; i < texture::kInterpolationTail; ++i) {
        EXPECT_EQ(tape.memory[static_cast<size_t>(kSize + i)], tape.memory[static_cast<size_t>(i)]) << i;
    }
    // Reads that cross the end of the ring see the ring's start, not stale memory.
    const float first = tape.memory[0] / 32768.0f;
    const float last = tape.memory[kSize - 1] / 32768.0f;
    ASSERT_NE(first, 0.0f);
    EXPECT_FLOAT_EQ(tape.view.ReadHermite(kSize - 1, 0), first);
    EXPECT_FLOAT_EQ(tape.view.ReadLinear(kSize - 1, 0x8000), 0.5f * (last + first));
}

TEST(AudioBuffer, ReadsInterpolateARampExactly) {
    LinearTape tape;
    std::vector<float> ramp(64);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 256.0f; // exact in 16 bits
    tape.Write(ramp);
    for (uint32_t fraction : {0u, 0x4000u, 0x8000u, 0xC000u, 0xFFFFu}) {
        const float t = static_cast<float>(fraction) / 65536.0f;
        // Linear: between i and i + 1. Hermite: between i + 1 and i + 2.
        EXPECT_FLOAT_EQ(tape.view.ReadLinear(10, static_cast<uint16_t>(fraction)), (10.0f + t) / 256.0f);
        EXPECT_FLOAT_EQ(tape.view.ReadHermite(10, static_cast<uint16_t>(fraction)), (11.0f + t) / 256.0f);
    }
}

TEST(AudioBuffer, HermiteReadReproducesAParabola) {
    LinearTape tape;
    std::vector<float> parabola(16);
    for (size_t i = 0; i < parabola.size(); ++i) parabola[i] = static_cast<float>(i * i) / 1024.0f;
    tape.Write(parabola);
    EXPECT_NEAR(tape.view.ReadHermite(4, 0x8000), 5.5f * 5.5f / 1024.0f, 1e-6f);
    EXPECT_NEAR(tape.view.ReadHermite(4, 0x4000), 5.25f * 5.25f / 1024.0f, 1e-6f);
}

TEST(AudioBuffer, NegativeIndicesWrapAndAreCounted) {
    LinearTape tape;
    std::vector<float> ramp(kSize);
    for (int32_t i = 0; i < kSize; ++i) ramp[static_cast<size_t>(i)] = static_cast<float>(i) / 2048.0f;
    tape.Write(ramp);
    const auto sample = [](int32_t i) { return static_cast<float>(i) / 2048.0f; };

    const auto wrapped = [](int64_t i) { return static_cast<int32_t>((i % kSize + kSize) % kSize); };
    const int32_t indices[] = {-1, -kSize,    -kSize - 3,    -5 * kSize - 7, INT_MIN + 1,
                               0,  kSize + 3, 7 * kSize + 9, INT_MAX - 3};
    for (const int32_t index : indices) {
        texture::NegativeReadCount.store(0);
        const int32_t expected = wrapped(index);
        EXPECT_FLOAT_EQ(tape.view.ReadLinear(index, 0), sample(expected)) << index;
        // The Hermite read at index - 1 interpolates from the sample at index.
        EXPECT_FLOAT_EQ(tape.view.ReadHermite(index - 1, 0), sample(expected)) << index;
        const uint32_t readsBelowZero = (index < 0 ? 1u : 0u) + (index - 1 < 0 ? 1u : 0u);
        EXPECT_EQ(texture::NegativeReadCount.load(), readsBelowZero) << index;
    }
    EXPECT_EQ(wrapped(-1), kSize - 1);
    texture::NegativeReadCount.store(0);
}

TEST(AudioBuffer, ResizeRebuildsTheInterpolationTailAndKeepsTheHeadInside) {
    LinearTape tape;
    std::vector<float> ramp(600);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1024.0f;
    tape.Write(ramp);
    tape.Write(std::vector<float>(5, 0.0f), false); // leaves a crossfade pending
    ASSERT_EQ(tape.view.crossfadeCounter(), 5);

    tape.view.Resize(512);
    EXPECT_EQ(tape.view.size(), 512);
    EXPECT_EQ(tape.view.writeHead(), 0);
    EXPECT_EQ(tape.view.crossfadeCounter(), 0);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(tape.memory[static_cast<size_t>(512 + i)], tape.memory[i]);

    tape.view.Resize(5000); // beyond the memory: held at the size given to Init
    EXPECT_EQ(tape.view.size(), kSize);
    tape.view.Resize(0);
    EXPECT_EQ(tape.view.size(), 1);
}

// While frozen the ring stands still and the first 256 input samples are kept; recording then
// starts from them (the continuation of the audio before the write head) and fades to the input.
TEST(AudioBuffer, RecordingAfterALongFreezeCrossfadesFromTheKeptSamples) {
    LinearTape tape;
    tape.Write(std::vector<float>(100, 0.25f));
    const std::vector<int16_t> before = tape.memory;

    std::vector<float> frozenInput(300);
    for (size_t i = 0; i < frozenInput.size(); ++i) frozenInput[i] = 0.2f + 0.001f * static_cast<float>(i);
    tape.Write(frozenInput, false);
    EXPECT_EQ(tape.memory, before);
    EXPECT_EQ(tape.view.writeHead(), 100);
    EXPECT_EQ(tape.view.crossfadeCounter(), 256);

    const float live = -0.5f;
    tape.Write(std::vector<float>(300, live));
    for (int32_t j = 0; j < 300; ++j) {
        const float kept =
            j < 256 ? std::trunc(frozenInput[static_cast<size_t>(j)] * 32767.0f) / 32768.0f : 0.0f;
        const float weight = j < 256 ? static_cast<float>(255 - j) / 256.0f : 0.0f;
        const float expected = live + (kept - live) * weight;
        EXPECT_NEAR(tape.memory[static_cast<size_t>(100 + j)] / 32768.0f, expected, 1.5f / 32768.0f) << j;
    }
    // The first written sample is nearly the first kept one; from the 256th on it is the input.
    EXPECT_NEAR(tape.memory[100] / 32768.0f, 0.2f, 0.005f);
    EXPECT_EQ(tape.memory[100 + 255], -16384);
    EXPECT_EQ(tape.view.crossfadeCounter(), 0);
}

TEST(AudioBuffer, AShortFreezeGivesAShortCrossfadeOverItsOwnSamples) {
    LinearTape tape;
    // Stale tail contents from long ago must not leak into the fade.
    for (int16_t& t : tape.tail) t = 30000;
    tape.Write(std::vector<float>(20, 0.0f));
    tape.Write(std::vector<float>(10, 0.5f), false);
    EXPECT_EQ(tape.view.crossfadeCounter(), 10);

    tape.Write(std::vector<float>(12, 0.0f));
    EXPECT_EQ(tape.view.crossfadeCounter(), 0);
    const float kept = 16383.0f / 32768.0f;
    for (int32_t j = 0; j < 10; ++j) {
        const float expected = kept * static_cast<float>(9 - j) / 256.0f;
        EXPECT_NEAR(tape.memory[static_cast<size_t>(20 + j)] / 32768.0f, expected, 1.5f / 32768.0f) << j;
    }
    EXPECT_EQ(tape.memory[29], 0);
    EXPECT_EQ(tape.memory[31], 0);
}

TEST(AudioBuffer, AFreezeDuringACrossfadeKeepsOnlyItsOwnSamples) {
    LinearTape tape;
    tape.Write(std::vector<float>(300, 0.9f), false);
    tape.Write(std::vector<float>(100, 0.0f)); // 156 samples of fade still to go
    ASSERT_EQ(tape.view.crossfadeCounter(), 156);
    tape.Write(std::vector<float>(40, -0.25f), false);
    EXPECT_EQ(tape.view.crossfadeCounter(), 40);
    tape.Write({0.0f});
    // The first sample after the second freeze comes from that freeze (-0.25), not the first (0.9).
    EXPECT_NEAR(tape.memory[100] / 32768.0f, -0.25f * 39.0f / 256.0f, 2.0f / 32768.0f);
}

TEST(AudioBuffer, StridedInputTakesEveryStrideSample) {
    LinearTape tape;
    const float interleaved[] = {0.5f, -0.5f, 0.25f, -0.25f, 0.125f, -0.125f};
    tape.view.WriteFade(interleaved + 1, 3, 2, true);
    EXPECT_EQ(tape.memory[0], -16384);
    EXPECT_EQ(tape.memory[1], -8192);
    EXPECT_EQ(tape.memory[2], -4096);
}

TEST(AudioBuffer, MuLawTapeStoresEncodedBytes) {
    texture_test::TapePair<Resolution::MuLaw8> tape(256);
    tape.Write({0.0f, 1.0f, -1.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(tape.left[0], 0xFF);
    EXPECT_EQ(tape.left[1], 0x80);
    EXPECT_EQ(tape.left[2], 0x00);
    EXPECT_FLOAT_EQ(tape.views[0].ReadLinear(1, 0), 32124.0f / 32768.0f);
    EXPECT_FLOAT_EQ(tape.views[0].ReadLinear(2, 0), -32124.0f / 32768.0f);
    EXPECT_NEAR(tape.views[0].ReadLinear(3, 0), 0.5f, 0.5f / 32.0f);
    // Interpolation tail in bytes too.
    EXPECT_EQ(tape.left[256 + 1], 0x80);
}

TEST(AudioBuffer, MuLawTapeCrossfadesOutOfAFreeze) {
    texture_test::TapePair<Resolution::MuLaw8> tape(512);
    tape.views[0].WriteFade(std::vector<float>(256, 0.5f).data(), 256, 1, false);
    tape.views[0].WriteFade(std::vector<float>(256, 0.0f).data(), 256, 1, true);
    EXPECT_NEAR(tape.views[0].ReadLinear(0, 0), 0.5f * 255.0f / 256.0f, 0.5f / 32.0f);
    EXPECT_NEAR(tape.views[0].ReadLinear(128, 0), 0.5f * 127.0f / 256.0f, 0.25f / 32.0f);
    EXPECT_EQ(tape.left[255], 0xFF);
}

TEST(AudioBuffer, PeakMagnitudeExpandsAndStrides) {
    texture_test::TapePair<Resolution::Linear16> linear(64);
    std::vector<float> input(64, 0.0f);
    input[10] = -1.0f; // general path: -32768
    input[11] = 0.75f;
    linear.views[0].WriteFade(input.data(), 64, 1, true);
    EXPECT_EQ(linear.views[0].PeakMagnitude(0, 64, 1), 32768);
    EXPECT_EQ(linear.views[0].PeakMagnitude(11, 64, 1), 24576);
    EXPECT_EQ(linear.views[0].PeakMagnitude(0, 64, 4), 0); // 0, 4, 8, 12, ... miss both
    EXPECT_EQ(linear.views[0].PeakMagnitude(0, 10, 1), 0);
    EXPECT_EQ(linear.views[0].LoadSample(11), 24576);

    texture_test::TapePair<Resolution::MuLaw8> muLaw(64);
    muLaw.views[0].WriteFade(input.data(), 64, 1, true);
    EXPECT_EQ(muLaw.views[0].PeakMagnitude(0, 64, 1), 32124);
    EXPECT_EQ(muLaw.views[0].LoadSample(10), -32124);
}

// A display thread reads peaks while the audio thread records; every value it sees is one that
// was stored (no torn or out-of-range samples). Run under ThreadSanitizer to check for races.
TEST(AudioBuffer, PeakReadsWhileRecordingSeeOnlyStoredValues) {
    texture_test::TapePair<Resolution::Linear16> tape(4096);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> worst{0};
    std::thread display([&] {
        while (!stop.load()) {
            const int32_t peak = tape.views[0].PeakMagnitude(0, 4096, 3);
            if (peak > worst.load()) worst.store(peak);
        }
    });
    const std::vector<float> block = texture_test::Sine(32, 0.01f, 0.5f);
    for (int32_t i = 0; i < 4000; ++i) tape.views[0].WriteFade(block.data(), 32, 1, true);
    stop.store(true);
    display.join();
    EXPECT_LE(worst.load(), 16384);
}

} // namespace

namespace {

// Zeros written over a ring that already reads as zeros only move the head; the ring, its
// interpolation tail and the head must end up where storing every zero would leave them.
template <typename View, typename Sample> void SilenceOverASilentRingMovesOnlyTheHead() {
    std::vector<Sample> memory(kSize + texture::kInterpolationTail);
    std::vector<int16_t> tail(texture::kCrossfadeTailSize, 0);
    View view;
    view.Init(memory.data(), kSize, tail.data());
    auto write = [&](float value, int32_t frames, int32_t block) {
        std::vector<float> input(static_cast<size_t>(block), value);
        for (int32_t done = 0; done < frames; done += block)
            view.WriteFade(input.data(), std::min(block, frames - done), 1, true);
    };
    write(0.3f, 300, 7);
    EXPECT_FALSE(view.Silent());
    // A ring and a half of zeros (the last half ring found silent), ending 10 frames before the end.
    const int32_t zeros = 2 * kSize - 300 - 10;
    write(0.0f, zeros, 13);
    EXPECT_TRUE(view.Silent());
    EXPECT_EQ(view.writeHead(), kSize - 10);
    for (int32_t i = 0; i < kSize + texture::kInterpolationTail; ++i) ASSERT_EQ(view.LoadSample(i), 0) << i;
    // Sound across the wrap: the last 10 slots, the first 10 and the tail's copy of the first 8.
    write(0.5f, 20, 20);
    EXPECT_EQ(view.writeHead(), 10);
    for (int32_t i = 0; i < kSize + texture::kInterpolationTail; ++i) {
        const bool sounded = i >= kSize - 10 || i < 10;
        EXPECT_EQ(view.LoadSample(i) != 0, sounded) << i;
    }
    EXPECT_FALSE(view.Silent());
}

TEST(AudioBuffer, SilenceOverASilentRingMovesOnlyTheHead) {
    SilenceOverASilentRingMovesOnlyTheHead<Linear, int16_t>();
    SilenceOverASilentRingMovesOnlyTheHead<MuLaw, uint8_t>();
}

} // namespace

/*
 * Drives a stereo spectral processor from input samples to resynthesised output and checks how it
 * divides the caller's memory, schedules its frames and sets its level. Areas owns two buffers
 * that Init splits into FFT buffers, rings and texture slots, so it has to outlive the vocoder
 * that uses it. Process moves samples through the rings and Buffer then computes a frame that is
 * due, so the tests alternate the two. Output trails the input by kLatency frames, which is why
 * the level comparison skips the start.
 */
#include "texture/PhaseVocoder.h"
#include "TextureTestShared.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "texture/SineTables.h"

namespace {

using texture::PhaseVocoder;

// Bytes per channel: 16384 for an FFT buffer of 4096 floats, 24576 set aside for the rings, and 7
// slots of 2032 floats (8128 bytes each): 16384 + 24576 + 56896 = 97856.
constexpr uint64_t kArea = 97856;
using texture_test::kHop;
using texture_test::kLatency;

// The entries of pointers refer to the heap blocks of a and b, so a and b must be declared first,
// and a copy would still point at the original's memory.
struct Areas {
    std::vector<float> a, b;
    void* pointers[2];
    uint64_t sizes[2];
    // The extra float keeps data() non-null for size 0 and covers sizes that are not multiples of
    // 4: 97855 bytes get 24464 floats, which is 97856 bytes.
    Areas(uint64_t size0 = kArea, uint64_t size1 = kArea)
        : a(size0 / 4 + 1, 0.0f), b(size1 / 4 + 1, 0.0f), pointers{a.data(), b.data()}, sizes{size0, size1} {}
    const std::byte* base(int i) const { return static_cast<const std::byte*>(pointers[i]); }
};

// The record the texture engine passes when its cloud controls sit in the middle: refresh 0.5
// replaces texture 0 by each frame, quantisation and warp are neutral, no phase noise, no pitch.
texture::Parameters NeutralParameters() {
    texture::Parameters p;
    p.position = 0.0f;
    p.refreshRate = 0.5f;
    p.quantization = 0.5f;
    p.warp = 0.5f;
    p.phaseRandomization = 0.0f;
    return p;
}

// Runs interleaved stereo input through the vocoder in sub-blocks of 32 frames, like the engine.
std::vector<float> RunBlocks(PhaseVocoder& vocoder, const texture::Parameters& p,
                             const std::vector<float>& input) {
    std::vector<float> output(input.size());
    const uint64_t frames = input.size() / 2;
    // The last sub-block may be shorter. One Buffer call per block is enough: a hop of 1024 frames
    // spans 32 blocks, so the frames owed do not pile up.
    for (uint64_t f = 0; f < frames; f += 32) {
        const uint64_t m = std::min<uint64_t>(32, frames - f);
        vocoder.Process(p, &input[2 * f], &output[2 * f], m);
        vocoder.Buffer();
    }
    return output;
}

// The two frequencies are in radians per sample; different tones make a swap or leak between the
// channels show up.
std::vector<float> StereoTones(int32_t frames, float left, float right) {
    std::vector<float> x(2 * static_cast<size_t>(frames));
    for (int32_t n = 0; n < frames; ++n) {
        x[2 * static_cast<size_t>(n)] = 0.25f * std::sin(left * static_cast<float>(n));
        x[2 * static_cast<size_t>(n) + 1] = 0.25f * std::sin(right * static_cast<float>(n));
    }
    return x;
}

TEST(PhaseVocoder, TwoChannelsUseUpBothWorkAreasExactly) {
    Areas areas;
    PhaseVocoder vocoder;
    vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 4096, 2, 16, 48000.0f);
    EXPECT_EQ(PhaseVocoder::kWorkAreaBytes, 97856u);
    EXPECT_EQ(vocoder.numTextureSlots(), 7);
    for (int c = 0; c < 2; ++c) {
        const std::byte* base = areas.base(c);
        const auto& stft = vocoder.stft(c);
        const auto& transform = vocoder.frameTransformation(c);
        EXPECT_EQ(transform.numTextures(), 6);
        EXPECT_EQ(reinterpret_cast<const std::byte*>(stft.analysis()), base + 16384) << c;
        // Two int16_t rings of 5120 samples, analysis then synthesis, take 20480 of the 24576
        // bytes before the first texture.
        EXPECT_EQ(stft.synthesis(), stft.analysis() + 5120);
        EXPECT_EQ(reinterpret_cast<const std::byte*>(transform.texture(0)), base + 16384 + 24576) << c;
        // The phase slot is the seventh texture slot and ends at the end of the area.
        const auto* phaseEnd = reinterpret_cast<const std::byte*>(transform.phaseDeltas() + transform.size());
        EXPECT_EQ(phaseEnd, base + kArea) << c;
    }
    // The shared buffers: time domain in area 0, frequency domain in area 1.
    EXPECT_EQ(reinterpret_cast<const std::byte*>(vocoder.stft(0).fftIn()), areas.base(0));
    EXPECT_EQ(vocoder.stft(1).fftIn(), vocoder.stft(0).fftIn());
    EXPECT_EQ(reinterpret_cast<const std::byte*>(vocoder.stft(1).fftOut()), areas.base(1));
}

TEST(PhaseVocoder, SmallerAreasGiveFewerTexturesOrSilence) {
    struct Case {
        uint64_t size0, size1;
        int32_t slots;
        bool sounds;
    };
    const uint64_t slot = 2032 * 4;
    // In the first six rows the slot count is that of the poorer channel, after 40960 bytes of
    // fixed buffers. A partial slot is dropped, so one missing byte costs a whole texture. With
    // 20000 bytes only 3616 remain after the FFT buffer, too few for the rings.
    const Case cases[] = {
        {kArea - 1, kArea, 6, true},
        {kArea, kArea - slot, 6, true},
        {40960 + 2 * slot, kArea, 2, true}, // one magnitude texture
        {40960 + slot, kArea, 1, true},     // phase slot only: frames pass unprocessed
        {20000, kArea, 0, true},            // channel 0 silent, channel 1 unprocessed
        {kArea, 16384, 0, true},            // channel 1 silent, channel 0 unprocessed
        {kArea, 10000, 1, false},           // no shared frequency buffer: both silent
        {0, 0, 0, false},
    };
    const std::vector<float> input = StereoTones(8 * kHop, 0.05f, 0.07f);
    for (const Case& c : cases) {
        Areas areas(c.size0, c.size1);
        PhaseVocoder vocoder;
        vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 4096, 2, 16,
                     48000.0f);
        EXPECT_EQ(vocoder.numTextureSlots(), c.slots) << c.size0 << " " << c.size1;
        const std::vector<float> output = RunBlocks(vocoder, NeutralParameters(), input);
        // The peak is taken over both channels, so one that still sounds is enough. At double
        // level the tones reach about 0.5, far above the limit of 0.1.
        float peak = 0.0f;
        for (float v : output) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_EQ(peak > 0.1f, c.sounds) << c.size0 << " " << c.size1;
    }
}

TEST(PhaseVocoder, OneHopGivesOneFramePerChannel) {
    Areas areas;
    PhaseVocoder vocoder;
    vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 4096, 2, 16, 48000.0f);
    const std::vector<float> input = StereoTones(kHop, 0.05f, 0.07f);
    std::vector<float> output(input.size());
    const texture::Parameters p = NeutralParameters();
    // One frame short of a hop owes nothing, so Buffer must leave done at 0; the single frame that
    // follows completes the hop.
    vocoder.Process(p, input.data(), output.data(), kHop - 1);
    vocoder.Buffer();
    for (int c = 0; c < 2; ++c) EXPECT_EQ(vocoder.stft(c).done(), 0u);
    vocoder.Process(p, &input[2 * (kHop - 1)], &output[2 * (kHop - 1)], 1);
    vocoder.Buffer();
    // With nothing owed, a second call must not run another frame.
    vocoder.Buffer();
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(vocoder.stft(c).ready(), 1u);
        EXPECT_EQ(vocoder.stft(c).done(), 1u);
    }
}

TEST(PhaseVocoder, OutputIsTheSynthesisRingOver16384) {
    Areas areas;
    PhaseVocoder vocoder;
    vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 4096, 2, 16, 48000.0f);
    const texture::Parameters p = NeutralParameters();
    RunBlocks(vocoder, p, StereoTones(kLatency, 0.05f, 0.07f));
    const std::vector<float> input = StereoTones(32, 0.05f, 0.07f);
    std::vector<int16_t> expected[2];
    // This copy is taken before Process consumes the ring positions; the expected output is what
    // earlier frames left there.
    for (int c = 0; c < 2; ++c) {
        const auto& stft = vocoder.stft(c);
        expected[c].assign(stft.synthesis() + stft.bufferPtr(), stft.synthesis() + stft.bufferPtr() + 32);
    }
    std::vector<float> output(64);
    vocoder.Process(p, input.data(), output.data(), 32);
    bool anyNonZero = false;
    for (int j = 0; j < 32; ++j)
        for (int c = 0; c < 2; ++c) {
            // Input is stored at 32768 per unit but read back at 16384, which gives the gain of 2:
            // 0.25 goes in as 8192 and leaves as 0.5.
            ASSERT_EQ(output[2 * j + c], expected[c][j] / 16384.0f);
            anyNonZero |= expected[c][j] != 0;
        }
    // Without this check a ring full of zeros would pass the comparison.
    EXPECT_TRUE(anyNonZero);
}

TEST(PhaseVocoder, NeutralSettingsResynthesiseEachChannelAtTwiceItsLevel) {
    Areas areas;
    PhaseVocoder vocoder;
    vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 4096, 2, 16, 48000.0f);
    const int32_t frames = kLatency + 12 * kHop;
    const std::vector<float> input = StereoTones(frames, 0.05f, 0.21f);
    const std::vector<float> output = RunBlocks(vocoder, NeutralParameters(), input);
    for (int c = 0; c < 2; ++c) {
        double error = 0.0, energy = 0.0;
        // Four more hops are skipped after the latency to stay clear of the start-up, leaving 8 to
        // measure. The error is set against the signal's own energy, so 0.02 means a residual of 2
        // % of the RMS.
        for (int32_t n = kLatency + 4 * kHop; n < frames; ++n) {
            const double expected =
                2.0 * input[2 * static_cast<size_t>(n - kLatency) + static_cast<size_t>(c)];
            const double got = output[2 * static_cast<size_t>(n) + static_cast<size_t>(c)];
            error += (got - expected) * (got - expected);
            energy += expected * expected;
        }
        // Phases resolve to 1/1024 turn and magnitudes to the fast inverse square root.
        EXPECT_LT(std::sqrt(error / energy), 0.02) << c;
    }
}

TEST(PhaseVocoder, FrozenSpectrumKeepsSounding) {
    Areas areas;
    PhaseVocoder vocoder;
    vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 4096, 2, 16, 48000.0f);
    texture::Parameters p = NeutralParameters();
    RunBlocks(vocoder, p, StereoTones(kLatency + 4 * kHop, 0.05f, 0.07f));
    p.freeze = true;
    // 12 hops of silence outlast the delay, so sound in the last 2 hops has to come from the held
    // spectrum and not from remaining input.
    const std::vector<float> silence(2 * 12 * kHop, 0.0f);
    const std::vector<float> output = RunBlocks(vocoder, p, silence);
    double energy = 0.0;
    for (size_t i = output.size() - 2 * 2 * kHop; i < output.size(); ++i) energy += output[i] * output[i];
    const double rms = std::sqrt(energy / (2 * 2 * kHop));
    EXPECT_GT(rms, 0.1); // the input was 0.25 / sqrt(2) RMS, doubled by the vocoder
}

TEST(PhaseVocoder, MonoUsesOneAreaAndCopiesLeftToRight) {
    Areas areas;
    areas.pointers[1] = nullptr;
    areas.sizes[1] = 0;
    PhaseVocoder vocoder;
    vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 4096, 1, 16, 48000.0f);
    EXPECT_EQ(vocoder.numChannels(), 1);
    // Both shared buffers come out of area 0: (97856 - 2 * 16384 - 24576) / 8128 slots.
    EXPECT_EQ(vocoder.numTextureSlots(), 4);
    const std::vector<float> output =
        RunBlocks(vocoder, NeutralParameters(), StereoTones(kLatency + 4 * kHop, 0.05f, 0.3f));
    float peak = 0.0f;
    for (size_t i = 0; i < output.size(); i += 2) {
        ASSERT_EQ(output[i + 1], output[i]);
        peak = std::max(peak, std::fabs(output[i]));
    }
    EXPECT_GT(peak, 0.2f);
}

TEST(PhaseVocoder, TooSmallAFrameSizeOrNoInitLeavesItSilent) {
    const std::vector<float> input = StereoTones(kLatency + 2 * kHop, 0.05f, 0.07f);
    PhaseVocoder idle;
    std::vector<float> output = RunBlocks(idle, NeutralParameters(), input);
    for (float v : output) ASSERT_EQ(v, 0.0f);

    Areas areas;
    PhaseVocoder vocoder;
    // The memory is ample here, so the silence comes from the 2048-point size alone.
    vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 2048, 2, 16, 48000.0f);
    output = RunBlocks(vocoder, NeutralParameters(), input);
    for (float v : output) ASSERT_EQ(v, 0.0f);
}

TEST(PhaseVocoder, HostileInputAndSettingsGiveBoundedOutput) {
    Areas areas;
    PhaseVocoder vocoder;
    vocoder.Init(areas.pointers, areas.sizes, texture::lut_sine_window_4096.data(), 4096, 2, 16, 48000.0f);
    std::vector<float> input = StereoTones(kLatency + 6 * kHop, 0.05f, 0.07f);
    // Both strides are odd, so the bad values land on left and right in turn. Where they meet,
    // first at index 14, 1e30 overwrites the NaN.
    for (size_t i = 0; i < input.size(); i += 7) input[i] = std::numeric_limits<float>::quiet_NaN();
    for (size_t i = 3; i < input.size(); i += 11) input[i] = 1e30f;
    texture::Parameters p = NeutralParameters();
    p.refreshRate = 1.0f; // accumulating textures
    p.pitch = -127.0f;    // every bin squeezed onto the lowest ones
    p.quantization = 1.0f;
    p.phaseRandomization = 1.0f;
    const std::vector<float> output = RunBlocks(vocoder, p, input);
    for (float v : output) {
        ASSERT_TRUE(std::isfinite(v));
        // A 16-bit ring value divided by 16384 cannot exceed 32768 / 16384 = 2, however wild the
        // spectrum gets.
        ASSERT_LE(std::fabs(v), 2.0f);
    }
}

} // namespace

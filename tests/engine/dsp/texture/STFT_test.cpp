/*
 * Checks a short-time Fourier transform that passes one channel through two 16-bit rings. Process
 * stores input, emits finished output and counts the frames that become due; Buffer later
 * transforms one due frame into the synthesis ring. StftRig supplies the FFT, buffers and rings,
 * which must live as long as the stft that points into them.
 */
#include "texture/STFT.h"
#include "TextureTestShared.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "texture/SineTables.h"

namespace {

using texture_test::kFft;
using texture_test::kHop;
using texture_test::kLatency;

struct StftRig {
    dspkit::TextureFft fft;
    std::vector<float> time = std::vector<float>(kFft), frequency = std::vector<float>(kFft);
    // The fill value lets the test of Init tell cleared rings from untouched ones.
    std::vector<int16_t> rings = std::vector<int16_t>(2 * (kFft + kHop), 1234);
    texture::STFT stft;
    StftRig() {
        stft.Init(&fft, kFft, kHop, time.data(), frequency.data(), texture::lut_sine_window_4096.data(),
                  rings.data(), nullptr);
    }
};

TEST(STFT, InitSetsUpTheRingsAndTheFirstFramePosition) {
    StftRig r;
    EXPECT_TRUE(r.stft.active());
    EXPECT_EQ(r.stft.fftNumPasses(), 12);
    EXPECT_EQ(r.stft.bufferSize(), 5120);
    // The first frame is due after 1024 samples and ends with them: starting at 2048, its 4096
    // samples wrap at 5120 and stop just before index 1024.
    EXPECT_EQ(r.stft.processPtr(), 2048);
    EXPECT_EQ(r.stft.analysis(), r.rings.data());
    EXPECT_EQ(r.stft.synthesis(), r.rings.data() + 5120);
    for (int16_t v : r.rings) ASSERT_EQ(v, 0);
}

// A sample comes out when the read position returns to the ring index where it was stored, 5120
// samples later. Five truncations of less than 1/16384 each at the output stay within the
// tolerance of 6/16384.
TEST(STFT, WithoutModifierItReturnsTwiceTheInputAfterOneFrameAndAHop) {
    StftRig r;
    const texture::Parameters p;
    const int32_t total = kLatency + 8 * kHop;
    std::vector<float> in(static_cast<size_t>(total)), out(static_cast<size_t>(total));
    for (int32_t n = 0; n < total; ++n)
        in[static_cast<size_t>(n)] = 0.3f * std::sin(0.0123f * n) + 0.1f * std::sin(0.31f * n + 1.0f);
    for (int32_t n = 0; n < total; n += 32) {
        r.stft.Process(p, &in[static_cast<size_t>(n)], &out[static_cast<size_t>(n)], 32, 1);
        r.stft.Buffer();
    }
    for (int32_t n = 0; n < kLatency; ++n) ASSERT_EQ(out[static_cast<size_t>(n)], 0.0f) << n;
    // Each output sample carries four truncations into the ring and one of the input.
    for (int32_t n = kLatency; n < total; ++n)
        ASSERT_NEAR(out[static_cast<size_t>(n)], 2.0f * in[static_cast<size_t>(n - kLatency)],
                    6.0f / 16384.0f)
            << n;
}

TEST(STFT, FramesAreOwedPerHopAndRunOnePerBufferCall) {
    StftRig r;
    const texture::Parameters p;
    std::vector<float> in(3 * kHop, 0.1f), out(3 * kHop);
    r.stft.Process(p, in.data(), out.data(), kHop - 1, 1);
    EXPECT_EQ(r.stft.ready(), 0u);
    r.stft.Buffer();
    EXPECT_EQ(r.stft.done(), 0u);
    r.stft.Process(p, in.data(), out.data(), 2 * kHop + 1, 1);
    EXPECT_EQ(r.stft.ready(), 3u);
    r.stft.Buffer();
    EXPECT_EQ(r.stft.done(), 1u);
    EXPECT_EQ(r.stft.processPtr(), 3072);
    r.stft.Buffer();
    r.stft.Buffer();
    // This fourth call finds nothing owed, so done stays at 3.
    r.stft.Buffer();
    EXPECT_EQ(r.stft.done(), 3u);
    EXPECT_EQ(r.stft.processPtr(), 0); // 2048 + 3 hops wraps at 5120
}

TEST(STFT, InputSaturatesIntoSixteenBits) {
    StftRig r;
    const texture::Parameters p;
    const float in[] = {2.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f, -0.99999f};
    float out[5];
    r.stft.Process(p, in, out, 5, 1);
    EXPECT_EQ(r.stft.analysis()[0], 32767);
    EXPECT_EQ(r.stft.analysis()[1], -32768);
    EXPECT_EQ(r.stft.analysis()[2], 0);
    EXPECT_EQ(r.stft.analysis()[3], 16384);
    // -0.99999 * 32768 is about -32767.67 and is cut towards zero; rounding would give -32768.
    EXPECT_EQ(r.stft.analysis()[4], -32767);
}

TEST(STFT, UnusableSetupsStaySilent) {
    struct Case {
        int32_t fftSize, hopSize;
        bool nullRing;
    };
    const Case cases[] = {{2048, 512, false}, {kFft, 0, false}, {kFft, 1000, false}, {kFft, kHop, true}};
    for (const Case& c : cases) {
        StftRig r;
        // The rig's constructor left the stft active, so a refused Init has to switch it off
        // again.
        r.stft.Init(&r.fft, c.fftSize, c.hopSize, r.time.data(), r.frequency.data(),
                    texture::lut_sine_window_4096.data(), c.nullRing ? nullptr : r.rings.data(), nullptr);
        EXPECT_FALSE(r.stft.active());
        std::vector<float> in(2 * 2 * kHop, 0.5f), out(2 * 2 * kHop, 9.0f);
        r.stft.Process(texture::Parameters{}, in.data(), out.data(), 2 * kHop, 2);
        r.stft.Buffer();
        // A stride of 2 touches only the even indices: those must be zeroed, and the 9.0 between
        // them, where another channel would sit, left alone.
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i % 2 == 0 ? 0.0f : 9.0f) << i;
        EXPECT_EQ(r.stft.ready(), 0u);
    }
}

} // namespace

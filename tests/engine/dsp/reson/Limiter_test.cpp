/*
 * Checks the stereo limiter first by its follower's level and the samples it returns, then bit by
 * bit against a plain model of the same arithmetic. Both channels share one follower, so a peak in
 * either, or in their difference, turns both down by the same gain. Process works in place and the
 * follower carries over between calls, so each test starts with Init and copies the input it needs
 * later.
 */
#include "reson/Limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// At 0.8 this gives 0.8 * 27.64 / 32.76, about 0.675. The product 9.0f * x * x may round
// differently from the 9.0f * x2 in PlainLimiter::Clip; EXPECT_FLOAT_EQ tolerates that, a memcmp
// would not.
float SoftClip(float x) { return x * (27.0f + x * x) / (27.0f + 9.0f * x * x); }

TEST(Limiter, QuietSignalsOnlyPassTheSoftClipper) {
    reson::Limiter limiter;
    limiter.Init();
    std::vector<float> left = {0.1f, -0.2f, 0.3f};
    std::vector<float> right = {0.05f, 0.1f, -0.1f};
    const std::vector<float> l0 = left, r0 = right;
    limiter.Process(left.data(), right.data(), left.size(), 1.4f);
    for (std::size_t i = 0; i < left.size(); ++i) {
        // The largest peak is 0.56, the third frame's channel difference of 0.4 times 1.4, so the
        // follower stays below 1 and the gain is 1.
        EXPECT_FLOAT_EQ(left[i], SoftClip(l0[i] * 1.4f * 0.8f));
        EXPECT_FLOAT_EQ(right[i], SoftClip(r0[i] * 1.4f * 0.8f));
    }
}

TEST(Limiter, LoudSignalsAreBroughtBackUnderFullScale) {
    reson::Limiter limiter;
    limiter.Init();
    std::vector<float> left(48000, 10.0f);
    std::vector<float> right(48000, 10.0f);
    limiter.Process(left.data(), right.data(), left.size(), 1.0f);
    EXPECT_NEAR(limiter.peak(), 10.0f, 1e-3f);
    // With the follower at 10 the clipper receives 10 * (1 / 10) * 0.8 = 0.8.
    EXPECT_NEAR(left.back(), SoftClip(0.8f), 1e-3f);
}

TEST(Limiter, SideSignalCountsAsPeak) {
    reson::Limiter limiter;
    limiter.Init();
    std::vector<float> left(4800, 2.0f);
    std::vector<float> right(4800, -2.0f);
    limiter.Process(left.data(), right.data(), left.size(), 1.0f);
    EXPECT_NEAR(limiter.peak(), 4.0f, 1e-3f);
}

TEST(Limiter, PeakFallsSlowly) {
    reson::Limiter limiter;
    limiter.Init();
    std::vector<float> loud(4800, 4.0f), loudRight(4800, 0.0f);
    limiter.Process(loud.data(), loudRight.data(), loud.size(), 1.0f);
    const float peak = limiter.peak();
    std::vector<float> silence(480, 0.0f), silenceRight(480, 0.0f);
    limiter.Process(silence.data(), silenceRight.data(), silence.size(), 1.0f);
    // Each silent frame multiplies the follower by 1 - 0.00002, so 480 of them take it from 4 to
    // about 3.96.
    EXPECT_NEAR(limiter.peak(), peak * std::pow(1.0f - 0.00002f, 480.0f), 1e-3f);
}

TEST(Limiter, NonFiniteSamplesDoNotPoisonTheFollower) {
    reson::Limiter limiter;
    limiter.Init();
    float left[2] = {NAN, 0.5f};
    float right[2] = {INFINITY, 0.5f};
    limiter.Process(left, right, 2, 1.0f);
    EXPECT_TRUE(std::isfinite(limiter.peak()));
    EXPECT_FLOAT_EQ(left[1], SoftClip(0.4f));
}

} // namespace

namespace {

// The limiter as a plain loop, one frame after the other, with its clipper's exact arithmetic.
struct PlainLimiter {
    float peak = 0.5f;
    static float Clip(float x) {
        const float x2 = x * x;
        return x * (27.0f + x2) / (27.0f + 9.0f * x2);
    }
    void Process(float* left, float* right, std::size_t n, float preGain) {
        for (std::size_t i = 0; i < n; ++i) {
            const float l = left[i] * preGain;
            const float r = right[i] * preGain;
            // A NaN on the left survives because it comes first and comparisons with it are false;
            // an infinity on the right wins outright. Either way p is not finite and the follower
            // skips the frame.
            const float p = std::max({std::fabs(l), std::fabs(r), std::fabs(r - l)});
            if (std::isfinite(p)) peak += (p > peak ? 0.05f : 0.00002f) * (p - peak);
            const float gain = peak <= 1.0f ? 1.0f : 1.0f / peak;
            left[i] = Clip(l * gain * 0.8f);
            right[i] = Clip(r * gain * 0.8f);
        }
    }
};

// The limiter measures and clips several frames at once around its follower; every sample must be
// the plain loop's to the bit: quiet and loud passages, the follower rising and falling across
// calls of many lengths, and non-finite samples in either channel.
TEST(Limiter, SamplesAreThePlainLoopsToTheBit) {
    reson::Limiter limiter;
    limiter.Init();
    PlainLimiter plain;
    uint32_t seed = 17;
    auto next = [&] {
        // The unsigned product wraps modulo 2^32; the top 24 bits fit a float exactly and give
        // values from -0.5 up to just below 0.5.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    };
    std::size_t frame = 0;
    for (const std::size_t n : {1u, 3u, 4u, 7u, 64u, 65u, 130u, 500u, 24u, 2u}) {
        for (int repeat = 0; repeat < 8; ++repeat) {
            std::vector<float> left(n), right(n);
            // The frame count runs on across calls, so loud passages such as frames 700 to 1399
            // begin and end independently of the call lengths.
            for (std::size_t i = 0; i < n; ++i, ++frame) {
                const float level = (frame / 700) % 3 == 1 ? 6.0f : 0.7f;
                left[i] = level * next();
                right[i] = level * next();
                if (frame % 997 == 5) left[i] = NAN;
                if (frame % 1409 == 9) right[i] = -INFINITY;
            }
            std::vector<float> expectedLeft = left, expectedRight = right;
            const float preGain = repeat % 2 == 0 ? 1.0f : 1.7f;
            limiter.Process(left.data(), right.data(), n, preGain);
            plain.Process(expectedLeft.data(), expectedRight.data(), n, preGain);
            for (std::size_t i = 0; i < n; ++i) {
                // Comparing bytes lets NaN outputs match, which == would reject, and also tells 0
                // from -0.
                ASSERT_EQ(std::memcmp(&left[i], &expectedLeft[i], sizeof(float)), 0) << n << " " << i;
                ASSERT_EQ(std::memcmp(&right[i], &expectedRight[i], sizeof(float)), 0) << n << " " << i;
            }
            ASSERT_EQ(limiter.peak(), plain.peak);
        }
    }
}

} // namespace

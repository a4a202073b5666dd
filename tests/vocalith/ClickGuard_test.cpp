/*
 * Checks the gain curve of the click guard by feeding it ones, so that each output sample is the
 * gain itself. The tests cover the curve's shape, its independence from block size, and the idle
 * state before arming and after the curve has ended.
 */
#include "ClickGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Runs the guard over `total` samples of 1.0 in blocks of `block` and returns the gains.
std::vector<float> gains(double rate, int total, int block) {
    vocalith_ffi::ClickGuard guard(rate);
    guard.arm();
    std::vector<float> out(static_cast<std::size_t>(total), 1.0f);
    for (int start = 0; start < total; start += block)
        guard.apply(out.data() + start, std::min(block, total - start));
    return out;
}
} // namespace

TEST(ClickGuard, FadesOutHoldsSilenceAndFadesBackInAcrossBlocks) {
    const auto g = gains(48000.0, 2000, 100);
    // At 48 kHz the linear fade takes 144 samples (3 ms), silence lasts until 576 (12 ms), and a
    // raised cosine of 864 samples climbs back, passing 0.5 at sample 1008.
    for (int p = 0; p < 144; ++p) EXPECT_FLOAT_EQ(g[p], 1.0f - static_cast<float>(p) / 144.0f) << p;
    for (int p = 144; p < 576; ++p) EXPECT_EQ(g[p], 0.0f) << p;
    for (int p = 576; p < 1440; ++p) {
        const float expected = 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(p - 576) / 864.0f);
        EXPECT_NEAR(g[p], expected, 1e-6f) << p;
    }
    for (int p = 1440; p < 2000; ++p) EXPECT_EQ(g[p], 1.0f) << "idle from the 30 ms mark on, sample " << p;
}

TEST(ClickGuard, BlockSizeDoesNotChangeTheCurve) {
    // At this rate 3 ms is 132.3 samples, so the phase boundaries do not fall on whole samples by
    // themselves.
    EXPECT_EQ(gains(44100.0, 1500, 1), gains(44100.0, 1500, 1500));
    EXPECT_EQ(gains(44100.0, 1500, 37), gains(44100.0, 1500, 128));
}

TEST(ClickGuard, IdleUntilArmedAndAfterwards) {
    vocalith_ffi::ClickGuard guard(48000.0);
    EXPECT_TRUE(guard.idle());
    std::vector<float> out(64, 1.0f);
    guard.apply(out.data(), 64);
    for (float s : out) EXPECT_EQ(s, 1.0f);
    guard.arm();
    EXPECT_FALSE(guard.idle());
    // One sample more than the 1440 of the whole curve.
    std::vector<float> longer(1441, 1.0f);
    guard.apply(longer.data(), 1441);
    EXPECT_TRUE(guard.idle());
}

#include "airway/decimator/OutputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace vocalith {
namespace {

// Unit gain and a pole of 1: the DC blocker becomes transparent, isolating the normaliser.
OutputStage::Settings transparent(double output_rate) {
    auto s = OutputStage::settings_for(output_rate, 1.0);
    s.dc_pole = 1.0;
    return s;
}

TEST(OutputStage, SettingsFollowTheOutputRate) {
    struct Case {
        double fs;
        std::int64_t hold;
    } cases[] = {{48000.0, 1200}, {44100.0, 1103}, {32000.0, 800}, {96000.0, 2400}, {22050.0, 551}};
    for (const auto& c : cases) {
        const auto s = OutputStage::settings_for(c.fs, 5.5e-7);
        EXPECT_EQ(s.gain, 5.5e-7);
        EXPECT_DOUBLE_EQ(s.dc_pole, std::exp(-2.0 * std::numbers::pi * 25.0 / c.fs)) << c.fs;
        EXPECT_EQ(s.hold_samples, c.hold) << c.fs;
        EXPECT_DOUBLE_EQ(s.decay, std::exp(-1.0 / (0.2 * c.fs))) << c.fs;
    }
}

TEST(OutputStage, AppliesGainBeforeEverythingElse) {
    OutputStage st(48000.0, 5.5e-7);
    // 1e5 · 5.5e-7 = 0.055: below every threshold, and the blocker's first output equals its input.
    EXPECT_FLOAT_EQ(st.process(1e5), 0.055f);
}

TEST(OutputStage, DcBlockerRemovesAConstant) {
    OutputStage st(48000.0, 1.0);
    float y = st.process(0.5);
    EXPECT_FLOAT_EQ(y, 0.5f);
    for (int i = 0; i < 48000; ++i) y = st.process(0.5);
    // One second at a 25 Hz corner: e^(−2π·25) of the step is left.
    EXPECT_LT(std::abs(y), 1e-9);
    // The recursion itself: y = x − x1 + R·y1 for a new value.
    OutputStage two(48000.0, 1.0);
    two.process(0.2);
    const double r = std::exp(-2.0 * std::numbers::pi * 25.0 / 48000.0);
    EXPECT_FLOAT_EQ(two.process(0.3), static_cast<float>(0.3 - 0.2 + r * 0.2));
}

TEST(OutputStage, PeakIsHeldThenReleasedSlowly) {
    const double fs = 48000.0;
    OutputStage st(transparent(fs));
    const auto hold = st.settings().hold_samples;
    const double decay = st.settings().decay;
    // The first loud sample is normalised at once: 1.5 comes out at 0.75.
    EXPECT_NEAR(st.process(1.5), 0.75, 1e-6);
    // While the peak holds, a quieter signal is scaled by the same 0.5.
    for (std::int64_t i = 1; i <= hold; ++i) {
        ASSERT_NEAR(st.process(0.3), 0.15, 1e-6) << i;
        ASSERT_EQ(st.peak(), 1.5) << i;
    }
    // Then the peak falls by the decay factor per sample.
    EXPECT_NEAR(st.process(0.3), 0.3 * 0.75 / (1.5 * decay), 1e-6);
    for (int i = 0; i < 9599; ++i) st.process(0.3);
    // 0.2 s after the hold ended the peak has fallen by e^−1 (the release time constant)...
    EXPECT_NEAR(st.peak(), 1.5 * std::exp(-1.0), 1e-6);
    // ...and once it is down to the signal, the signal is no longer scaled.
    for (int i = 0; i < 48000; ++i) st.process(0.3);
    EXPECT_NEAR(st.peak(), 0.3, 1e-12);
    EXPECT_NEAR(st.process(0.3), 0.3, 1e-6);
}

TEST(OutputStage, OutputNeverReachesFullScale) {
    OutputStage st(48000.0, 1.0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> loud(-50.0, 50.0);
    for (int i = 0; i < 20000; ++i) {
        const float y = st.process(i % 3000 < 1500 ? loud(rng) : 0.01 * loud(rng));
        ASSERT_LE(std::abs(y), 0.75f + 1e-6f) << i;
    }
}

TEST(OutputStage, SoftClipKneeAndCeiling) {
    struct Case {
        double in, out;
    } cases[] = {{0.0, 0.0},
                 {0.5, 0.5},
                 {0.85, 0.85},
                 {-0.85, -0.85},
                 {0.9, 0.85 + 0.15 * std::tanh(1.0 / 3.0)},
                 {-0.9, -(0.85 + 0.15 * std::tanh(1.0 / 3.0))},
                 {1.0, 0.85 + 0.15 * std::tanh(1.0)}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(OutputStage::soft_clip(c.in), c.out) << c.in;
    EXPECT_NEAR(OutputStage::soft_clip(0.9), 0.898, 5e-4);
    EXPECT_LT(OutputStage::soft_clip(2.0), 1.0);
    EXPECT_GT(OutputStage::soft_clip(2.0), 0.99);
    EXPECT_EQ(OutputStage::soft_clip(1e6), 1.0); // tanh saturates in double precision
    EXPECT_EQ(OutputStage::soft_clip(-1e6), -1.0);
    // Continuous and monotonic across the knee.
    EXPECT_NEAR(OutputStage::soft_clip(0.8500001), 0.8500001, 1e-9);
    EXPECT_LT(OutputStage::soft_clip(0.95), OutputStage::soft_clip(0.96));
}

TEST(OutputStage, AccumulatesOutputPowerUntilTaken) {
    OutputStage st(transparent(48000.0));
    EXPECT_EQ(st.take_rms(), 0.0); // nothing counted yet: no division by zero
    st.process(0.3);
    st.process(-0.4);
    EXPECT_EQ(st.sample_count(), 2u);
    EXPECT_NEAR(st.sum_of_squares(), 0.25, 1e-12);
    EXPECT_NEAR(st.take_rms(), std::sqrt(0.125), 1e-12);
    EXPECT_EQ(st.sample_count(), 0u);
    EXPECT_EQ(st.sum_of_squares(), 0.0);
}

TEST(OutputStage, NonFiniteInputCountsAsSilence) {
    OutputStage clean(48000.0, 1.0);
    OutputStage dirty(48000.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        const double x = 0.9 * std::sin(0.01 * i);
        const bool bad = i == 10 || i == 1000 || i == 1001;
        const float a = clean.process(bad ? 0.0 : x);
        const float b = dirty.process(bad ? (i == 1001 ? -INFINITY : NAN) : x);
        ASSERT_EQ(a, b) << i;
        ASSERT_TRUE(std::isfinite(b));
    }
    // Overflow inside the blocker restarts it instead of carrying inf/NaN on.
    OutputStage huge(48000.0, 1.0);
    huge.process(1.7e308);
    const float y = huge.process(-1.7e308);
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_TRUE(std::isfinite(huge.process(0.1)));
}

} // namespace
} // namespace vocalith

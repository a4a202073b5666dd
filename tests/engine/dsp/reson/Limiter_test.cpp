#include "reson/Limiter.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

float SoftClip(float x) { return x * (27.0f + x * x) / (27.0f + 9.0f * x * x); }

TEST(Limiter, QuietSignalsOnlyPassTheSoftClipper) {
    reson::Limiter limiter;
    limiter.Init();
    std::vector<float> left = {0.1f, -0.2f, 0.3f};
    std::vector<float> right = {0.05f, 0.1f, -0.1f};
    const std::vector<float> l0 = left, r0 = right;
    limiter.Process(left.data(), right.data(), left.size(), 1.4f);
    for (std::size_t i = 0; i < left.size(); ++i) {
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

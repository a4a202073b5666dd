/*
 * Checks the lookup tables of the texture code against closed formulas, symmetry rules and
 * reference numbers. Each test reads one constant table and changes nothing, so the tests can run
 * in any order. Fixed points such as ends and midpoints are compared exactly or to float
 * precision, the values between them with a tolerance.
 */
#include "texture/AtanLut.h"
#include "texture/SineTables.h"

#include <cmath>
#include <cstddef>

#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(SpectralWindow, MatchesItsReferenceValues) {
    const auto& w = texture::lut_sine_window_4096;
    struct Case {
        std::size_t index;
        double value;
    };
    // Reference values to five significant figures.
    const Case cases[] = {{1, 0.00017258}, {2, 0.00041034},        {4, 0.00097537}, {16, 0.0054976},
                          {64, 0.030664},  {256, 0.16406},         {512, 0.35987},  {1536, 0.93300},
                          {2000, 0.99977}, {1024, std::sqrt(0.5)}, {2048, 1.0}};
    // The tolerance is relative because the values span four decades. Five significant figures can
    // be off by up to 5e-5 of the value, so 6e-5 leaves little for the table itself.
    for (const Case& c : cases) EXPECT_NEAR(w[c.index], c.value, c.value * 6e-5) << c.index;
    EXPECT_EQ(w[0], 0.0f);
}

TEST(SpectralWindow, FollowsTheEdgePowerLaw) {
    const auto& w = texture::lut_sine_window_4096;
    for (std::size_t i : {1u, 3u, 8u}) {
        // For i = 1 the law gives 5.66 * 2^-15 = 0.00017273, within 0.1 % of the reference value
        // 0.00017258.
        const double law = 5.66 * std::pow(static_cast<double>(i) / 4096.0, 1.25);
        EXPECT_NEAR(w[i] / law, 1.0, 3e-3) << i;
    }
}

TEST(SpectralWindow, IsSymmetricAndPowerComplementary) {
    const auto& w = texture::lut_sine_window_4096;
    // Starts at 1 because the mirror of index 0 would be index 4096, past the range used here.
    for (std::size_t i = 1; i < 4096; ++i) EXPECT_NEAR(w[i], w[4096 - i], 1e-7) << i;
    for (std::size_t i = 0; i < 2048; ++i) {
        const double sum = static_cast<double>(w[i]) * w[i] + static_cast<double>(w[i + 2048]) * w[i + 2048];
        ASSERT_NEAR(sum, 1.0, 1e-6) << i;
    }
    // Four windows a hop of 1024 apart: the squares sum to 2 everywhere.
    for (std::size_t i = 0; i < 1024; ++i) {
        double sum = 0.0;
        for (std::size_t k = 0; k < 4; ++k) sum += static_cast<double>(w[i + 1024 * k]) * w[i + 1024 * k];
        ASSERT_NEAR(sum, 2.0, 2e-6) << i;
    }
    for (std::size_t i = 1; i < 2048; ++i) EXPECT_GT(w[i], w[i - 1]) << i;
}

TEST(SineTable, HasAQuarterTurnOfOverlapForTheCosine) {
    const auto& s = texture::lut_sin;
    // 1024 steps for a turn, 256 more so that the cosine can be read at i + 256 without wrapping,
    // and one closing entry.
    ASSERT_EQ(s.size(), 1281u);
    for (std::size_t i = 0; i < s.size(); i += 37)
        EXPECT_NEAR(s[i], std::sin(2.0 * kPi * static_cast<double>(i) / 1024.0), 1e-7) << i;
    for (std::size_t i = 0; i < 1024; i += 41)
        EXPECT_NEAR(s[i + 256], std::cos(2.0 * kPi * static_cast<double>(i) / 1024.0), 1e-7) << i;
    EXPECT_FLOAT_EQ(s[256], 1.0f);
    EXPECT_FLOAT_EQ(s[1280], 1.0f);
}

TEST(GrainWindowTable, IsARaisedCosineHalf) {
    const auto& t = texture::lut_window;
    ASSERT_EQ(t.size(), 4097u);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_FLOAT_EQ(t[2048], 0.5f);
    EXPECT_FLOAT_EQ(t[4096], 1.0f);
    EXPECT_NEAR(t[1024], 0.5 - 0.5 * std::cos(kPi / 4.0), 1e-7);
}

TEST(AtanLut, HoldsTheArcsineInSixteenBitPhaseUnits) {
    const auto& t = dspkit::atan_lut;
    ASSERT_EQ(t.size(), 513u);
    EXPECT_EQ(t[0], 0);
    // A quarter turn is 65536 / 4 = 16384; the last entry stops one short of it.
    EXPECT_EQ(t[512], 16383);
    // asin(1/2) = 30 degrees = 65536 / 12 = 5461.33.
    EXPECT_EQ(t[256], 5461);
    // sin 45 degrees = 0.7071 lies between entries 362 and 363; 8192 is an eighth of a turn.
    EXPECT_LT(t[362], 8192);
    EXPECT_GE(t[363], 8192);
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i], t[i - 1]) << i;
}

} // namespace

/*
 * Checks pitch conversion from semitones to a frequency ratio, and the general table
 * interpolation. A ratio is the product of two lookups, one for the whole semitone and one for the
 * fraction in 1/256 steps, so the tables are checked first and the combined function against
 * 2^(x/12) after them. Input beyond a table must stop at its ends and not read outside it.
 */
#include "dspkit/Tables.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(PitchRatioTables, WholeSemitoneTableIsCentredOnEntry128) {
    // Entry i holds 2^((i - 128) / 12), so twelve entries up, at 140, the ratio doubles, and at
    // 116 it halves.
    EXPECT_EQ(dspkit::lut_pitch_ratio_high[128], 1.0f);
    EXPECT_EQ(dspkit::lut_pitch_ratio_high[140], 2.0f);
    EXPECT_EQ(dspkit::lut_pitch_ratio_high[116], 0.5f);
    EXPECT_FLOAT_EQ(dspkit::lut_pitch_ratio_high[0], static_cast<float>(std::pow(2.0, -128.0 / 12.0)));
    EXPECT_FLOAT_EQ(dspkit::lut_pitch_ratio_high[255], static_cast<float>(std::pow(2.0, 127.0 / 12.0)));
}

TEST(PitchRatioTables, FractionTableSpansOneSemitoneIn256Steps) {
    EXPECT_EQ(dspkit::lut_pitch_ratio_low[0], 1.0f);
    EXPECT_FLOAT_EQ(dspkit::lut_pitch_ratio_low[128], static_cast<float>(std::pow(2.0, 0.5 / 12.0)));
    // The last step is 255/256 of a semitone, and 255 / (256 x 12) = 255 / 3072 of an octave.
    EXPECT_FLOAT_EQ(dspkit::lut_pitch_ratio_low[255], static_cast<float>(std::pow(2.0, 255.0 / 3072.0)));
}

TEST(SemitonesToRatio, OctavesAreExact) {
    EXPECT_NEAR(dspkit::SemitonesToRatio(-12.0f), 0.5f, 1e-6f);
    EXPECT_EQ(dspkit::SemitonesToRatio(0.0f), 1.0f);
    EXPECT_EQ(dspkit::SemitonesToRatio(12.0f), 2.0f);
    EXPECT_EQ(dspkit::SemitonesToRatio(-24.0f), 0.25f);
}

TEST(SemitonesToRatio, FollowsTwoToTheXOverTwelveWithinOneTableStep) {
    // The fraction is truncated to 1/256 semitone, a relative error below 2^(1/3072) - 1.
    const double step = std::pow(2.0, 1.0 / 3072.0) - 1.0;
    for (float x = -127.9f; x < 127.0f; x += 0.37f) {
        const double exact = std::pow(2.0, static_cast<double>(x) / 12.0);
        const double got = dspkit::SemitonesToRatio(x);
        // Truncation can only lower the pitch, so the upper bound allows just float rounding while
        // the lower one allows a whole step, about 0.000226.
        EXPECT_LE(got, exact * (1.0 + 1e-6)) << x;
        EXPECT_GE(got, exact * (1.0 - step - 1e-6)) << x;
    }
}

TEST(SemitonesToRatio, ValuesOutsideTheTablesAreHeldAtTheEnds) {
    const float lowest = dspkit::lut_pitch_ratio_high[0];
    // The top end is 127 + 255/256 semitones, the last entry of both tables.
    const float highest = dspkit::lut_pitch_ratio_high[255] * dspkit::lut_pitch_ratio_low[255];
    EXPECT_EQ(dspkit::SemitonesToRatio(-500.0f), lowest);
    EXPECT_EQ(dspkit::SemitonesToRatio(-std::numeric_limits<float>::infinity()), lowest);
    EXPECT_EQ(dspkit::SemitonesToRatio(500.0f), highest);
    EXPECT_TRUE(std::isfinite(dspkit::SemitonesToRatio(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Interpolate, ReadsBetweenEntriesAndStaysInsideTheTable) {
    const std::array<float, 5> table{0.0f, 10.0f, 20.0f, 40.0f, 80.0f};
    struct Case {
        float x;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f},   {0.125f, 5.0f}, {0.625f, 30.0f},
        {0.75f, 40.0f}, {1.0f, 80.0f}, // the last entry itself, with no read past it
        {3.0f, 80.0f},                 // beyond the end
        {-1.0f, 0.0f},                 // before the start
    };
    // The position is x times 4: 0.625 gives 2.5, halfway between 20 and 40, hence 30. NaN ends up
    // at the last entry.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(dspkit::Interpolate(table, c.x, 4.0f), c.expected) << c.x;
    EXPECT_EQ(dspkit::Interpolate(table, std::numeric_limits<float>::quiet_NaN(), 4.0f), 80.0f);
}

} // namespace

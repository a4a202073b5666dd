/*
 * Checks the scalar helpers at the inputs where plain C++ operators mislead or are undefined: NaN,
 * infinities, exact halves and values too large for the target integer. Each result is compared
 * exactly, because callers can only rely on a fixed outcome for such input.
 */
#include "dspkit/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(DspkitMath, ClampSendsNaNToTheUpperBound) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, lo, hi, expected;
    } cases[] = {
        {0.5f, 0.0f, 1.0f, 0.5f},      {-2.0f, 0.0f, 1.0f, 0.0f},   {7.0f, 0.0f, 1.0f, 1.0f},
        {nan, 0.0f, 1.0f, 1.0f},       {nan, -12.0f, 12.0f, 12.0f}, {-INFINITY, -1.0f, 1.0f, -1.0f},
        {INFINITY, -1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(dspkit::Clamp(c.x, c.lo, c.hi), c.expected) << c.x;
    EXPECT_EQ(dspkit::Clamp(5, 1, 4), 4);
}

TEST(DspkitMath, RoundingIsHalfAwayFromZeroAndConversionsSaturate) {
    EXPECT_EQ(dspkit::RoundHalfAway(2.5), 3.0);
    EXPECT_EQ(dspkit::RoundHalfAway(-2.5), -3.0);
    // Adding 0.5 to this float rounds up to 1.0, so a floor(x + 0.5) version would wrongly return
    // 1.
    EXPECT_EQ(dspkit::RoundHalfAway(0.49999997f), 0.0f);
    EXPECT_EQ(dspkit::RoundToInt32(59.5), 60);
    EXPECT_EQ(dspkit::RoundToInt32(-0.5), -1);
    // NaN has no nearest integer, so the caller's second argument comes back instead.
    EXPECT_EQ(dspkit::RoundToInt32(std::nan(""), -7), -7);
    EXPECT_EQ(dspkit::RoundToInt32(1e300), INT32_MAX);
    EXPECT_EQ(dspkit::RoundToInt32(-1e300), INT32_MIN);
    EXPECT_EQ(dspkit::TruncateToInt64(38400.9), 38400);
    EXPECT_EQ(dspkit::TruncateToInt64(INFINITY), INT64_MAX);
    EXPECT_EQ(dspkit::Sanitize(NAN), 0.0f);
    EXPECT_EQ(dspkit::Sanitize(-INFINITY), 0.0f);
    EXPECT_EQ(dspkit::Sanitize(-0.25f), -0.25f);
}
